# The program's icon, drawn from dist/vakto.svg (librsvg2-bin's rsvg-convert) at the sizes the
# desktops show: PNG images built into the program as the resource ":/vakto/icons/vakto-SIZE.png",
# from which the window takes its icon on every system, and on Windows also the icon file of the
# program file, the Start-menu entry and the installer (generated/vakto.ico).
find_program(VAKTO_RSVG_CONVERT rsvg-convert REQUIRED)
set(VAKTO_ICON_SIZES 16 20 24 32 40 48 64 128 256)
set(VAKTO_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icon)
set(VAKTO_ICON_PNGS "")
set(vakto_icon_commands "")
foreach(size ${VAKTO_ICON_SIZES})
  set(png ${VAKTO_ICON_DIR}/vakto-${size}.png)
  list(APPEND VAKTO_ICON_PNGS ${png})
  list(APPEND vakto_icon_commands
    COMMAND ${VAKTO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/dist/vakto.svg)
endforeach()
add_custom_command(OUTPUT ${VAKTO_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VAKTO_ICON_DIR}
  ${vakto_icon_commands}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/vakto.svg
  COMMENT "Drawing the program's icon"
  VERBATIM)
set_source_files_properties(${VAKTO_ICON_PNGS} PROPERTIES GENERATED TRUE)

# The images as a resource of the window library.
function(vakto_add_icon_resource target)
  qt_add_resources(${target} vakto_icon_images PREFIX "/vakto/icons" BASE ${VAKTO_ICON_DIR}
                   FILES ${VAKTO_ICON_PNGS})
endfunction()

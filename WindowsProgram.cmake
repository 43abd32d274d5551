# The Windows program file's own parts: its icon, its manifest and its version information, a resource that
# the program reads its version back from.
enable_language(RC)

set(VAKTO_COMPANY "QX7K" CACHE STRING "Company named in the program file and the installed programs")
set(VAKTO_FILE_DESCRIPTION "Vakto: a DX-pedition's blog lines and contacts to its web page")
set(VAKTO_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${VAKTO_VERSION_TWEAK}")

# The icon file, from the images cmake/ProgramIcon.cmake draws.
set(VAKTO_ICON_FILE ${CMAKE_BINARY_DIR}/generated/vakto.ico)
set(vakto_ico_pngs "")
foreach(size 16 20 24 32 40 48 64 256)
  list(APPEND vakto_ico_pngs ${VAKTO_ICON_DIR}/vakto-${size}.png)
endforeach()
add_custom_command(OUTPUT ${VAKTO_ICON_FILE}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/dist/windows/make_ico.py ${VAKTO_ICON_FILE} ${vakto_ico_pngs}
  DEPENDS ${vakto_ico_pngs} ${CMAKE_SOURCE_DIR}/dist/windows/make_ico.py
  COMMENT "Packing the program's icon file"
  VERBATIM)
add_custom_target(vakto_icon DEPENDS ${VAKTO_ICON_FILE})

set(VAKTO_MANIFEST_FILE ${CMAKE_BINARY_DIR}/generated/vakto.manifest)
configure_file(dist/windows/vakto.manifest ${VAKTO_MANIFEST_FILE} @ONLY)
configure_file(dist/windows/vakto.rc.in ${CMAKE_BINARY_DIR}/generated/vakto.rc @ONLY)
target_sources(vakto PRIVATE ${CMAKE_BINARY_DIR}/generated/vakto.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/vakto.rc PROPERTIES
  OBJECT_DEPENDS "${VAKTO_ICON_FILE};${VAKTO_MANIFEST_FILE}")
add_dependencies(vakto vakto_icon)
# The version functions of the program's version check.
target_link_libraries(vakto_core PUBLIC version)

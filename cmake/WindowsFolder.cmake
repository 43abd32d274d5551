# The Windows program's folder, which runs as it is from any place: the program, Qt's plugins that
# it loads (the window system, the style, the TLS backends) and every DLL that those import, found
# in the libraries' folders and the compiler's runtime. Windows' own DLLs stay out. The files are
# stripped of their symbols (the compiler's DLLs carry them): what a DX-pedition downloads over a
# satellite link is what runs.
#   cmake --install BUILD --prefix BUILD/dist/vakto      the folder
#   cpack -G ZIP --config BUILD/CPackConfig.cmake        the folder as vakto-VERSION-windows-x64.zip

install(CODE "set(VAKTO_FOLDER_SUBDIRS platforms styles tls)
set(STEP begin)")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsFolderInstall.cmake)

set(VAKTO_WINDOWS_PLUGINS
  Qt6::QWindowsIntegrationPlugin
  Qt6::QWindowsVistaStylePlugin
  Qt6::QTlsBackendOpenSSLPlugin
  Qt6::QSchannelBackendPlugin
  Qt6::QTlsBackendCertOnlyPlugin)

install(TARGETS vakto RUNTIME_DEPENDENCY_SET vakto_windows_dlls RUNTIME DESTINATION .)
foreach(plugin ${VAKTO_WINDOWS_PLUGINS})
  if(NOT TARGET ${plugin})
    message(FATAL_ERROR "Qt has no ${plugin}, which the Windows folder holds.")
  endif()
  # platforms, styles, tls: where Qt looks for it beside the program.
  get_target_property(type ${plugin} QT_PLUGIN_TYPE)
  install(IMPORTED_RUNTIME_ARTIFACTS ${plugin} RUNTIME_DEPENDENCY_SET vakto_windows_dlls
          LIBRARY DESTINATION ${type} RUNTIME DESTINATION ${type})
endforeach()

# Where the DLLs are found: the libraries' folders (VAKTO_WINDOWS_DLL_DIRS, set by the toolchain
# file of cmake/windows-deps), Qt's and qtkeychain's own, and the compiler's runtime.
set(vakto_dll_dirs ${VAKTO_WINDOWS_DLL_DIRS})
foreach(library Qt6::Core Qt6Keychain::Qt6Keychain)
  get_target_property(location ${library} IMPORTED_LOCATION_RELEASE)
  if(location)
    get_filename_component(dir "${location}" DIRECTORY)
    list(APPEND vakto_dll_dirs "${dir}")
  endif()
endforeach()
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(dir "${location}" DIRECTORY)
  list(APPEND vakto_dll_dirs "${dir}")
endforeach()

# Windows' own DLLs: those the toolchain has an import library for (libNAME.a beside
# libkernel32.a), the API sets, the C runtime, and those Wine's system folder holds.
set(vakto_system_dlls "^api-ms-" "^ext-ms-" "^msvcrt\\.dll$" "^ucrtbase\\.dll$")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libkernel32.a
                OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(dir "${location}" DIRECTORY)
file(GLOB import_libraries "${dir}/lib*.a")
foreach(library ${import_libraries})
  get_filename_component(name "${library}" NAME)
  string(REGEX REPLACE "^lib(.*)\\.a$" "\\1" name "${name}")
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" name "${name}")
  list(APPEND vakto_system_dlls "^${name}\\.dll$")
endforeach()
set(VAKTO_WINE_SYSTEM_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH
    "Wine's system folder: the DLLs Windows has")
list(REMOVE_DUPLICATES vakto_dll_dirs)
# CMake looks for a DLL by its name in lower case: links of such names for the DLLs with capitals.
set(vakto_dll_names ${CMAKE_BINARY_DIR}/dll-names)
file(REMOVE_RECURSE ${vakto_dll_names})
file(MAKE_DIRECTORY ${vakto_dll_names})
foreach(dir ${vakto_dll_dirs})
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll ${dlls})
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" lower)
    if(NOT name STREQUAL lower)
      file(CREATE_LINK "${dll}" "${vakto_dll_names}/${lower}" SYMBOLIC)
    endif()
  endforeach()
endforeach()
# The DLLs are read as Windows' files (PE), also in a cross build.
install(CODE "set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")")
install(RUNTIME_DEPENDENCY_SET vakto_windows_dlls
  DIRECTORIES ${vakto_dll_dirs} ${vakto_dll_names} ${VAKTO_WINE_SYSTEM_DIR}
  PRE_EXCLUDE_REGEXES ${vakto_system_dlls}
  POST_EXCLUDE_REGEXES "^${VAKTO_WINE_SYSTEM_DIR}/" "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]"
  RUNTIME DESTINATION .
  LIBRARY DESTINATION .)

install(CODE "set(VAKTO_STRIP \"${CMAKE_STRIP}\")
set(VAKTO_STRIP_STAMPS \"${CMAKE_BINARY_DIR}/stripped\")
set(STEP end)")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsFolderInstall.cmake)

# The ZIP: the folder as vakto/.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME vakto-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /vakto)

# vakto_add_unit_test(<name> SOURCES <files>... [PLATFORM <qpa>] [NO_DISCOVERY])
#   A GoogleTest program over the test support library, its tests discovered into CTest on the
#   offscreen platform (or PLATFORM). The Windows build leaves out the files that cannot run
#   there (VAKTO_WINDOWS_SKIPPED_FILES) and runs the tests under Wine beside the Linux-side
#   servers.
# vakto_discover_tests(<name> [PREFIX <prefix>] [ENVIRONMENT <VAR=value>] [FILTER <gtest filter>]
#                      [PLATFORM <qpa>])
#   Another run of a test program's tests: under a prefix, with one more variable set.

function(vakto_discover_tests target)
  cmake_parse_arguments(arg "" "PREFIX;ENVIRONMENT;FILTER;PLATFORM" "" ${ARGN})
  if(NOT arg_PLATFORM)
    set(arg_PLATFORM offscreen)
  endif()
  set(filter "${arg_FILTER}")
  if(WIN32)
    set(discovery_timeout 120)
    # The full-disk tests need the small drive of records.full_disk.
    if(filter STREQUAL "")
      set(filter "-BothKinds/FullDiskTest.*")
    else()
      set(filter "${filter}:-BothKinds/FullDiskTest.*")
    endif()
    # The fonts and the Linux-side servers' port file are set by wine-run.sh.
    set(fixture FIXTURES_REQUIRED LinuxServers)
  else()
    set(discovery_timeout 60)
    set(fixture)
  endif()
  set(filter_args)
  if(NOT filter STREQUAL "")
    set(filter_args TEST_FILTER "${filter}")
  endif()
  set(environment)
  if(arg_ENVIRONMENT)
    # One variable a property: a list in ENVIRONMENT would be taken apart into properties here.
    set(environment ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${discovery_timeout}
    ${filter_args}
    PROPERTIES ${environment}
               ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:${arg_PLATFORM}"
               ${fixture}
               TIMEOUT 300)
endfunction()

function(vakto_add_unit_test target)
  cmake_parse_arguments(arg "NO_DISCOVERY" "PLATFORM" "SOURCES" ${ARGN})
  set(sources)
  foreach(file ${arg_SOURCES})
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT path IN_LIST VAKTO_WINDOWS_SKIPPED_FILES)
      list(APPEND sources "${path}")
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE vakto_test_support)
  if(NOT arg_NO_DISCOVERY)
    set(platform)
    if(arg_PLATFORM)
      set(platform PLATFORM "${arg_PLATFORM}")
    endif()
    vakto_discover_tests(${target} ${platform})
  endif()
endfunction()

# The tests of the Windows build. They run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (or
# on Windows as they are), on the offscreen platform. A test file that cannot run there is not
# built; instead a test of its name says why and counts as skipped.

# Under Wine, QProcess in a Windows program cannot read a Linux program's output nor see it end:
# the page servers (pyftpdlib) and openssl are started on the Linux side by a helper that this
# fixture runs for the whole test run; the tests find its port through VAKTO_LINUX_SERVERS, which
# wine-run.sh sets.
set(VAKTO_LINUX_SERVERS_DIR ${CMAKE_BINARY_DIR}/linux-servers)
add_test(NAME linux_servers.start
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/support/linux_servers.py start ${VAKTO_LINUX_SERVERS_DIR})
set_tests_properties(linux_servers.start PROPERTIES FIXTURES_SETUP LinuxServers)
add_test(NAME linux_servers.stop
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/support/linux_servers.py stop ${VAKTO_LINUX_SERVERS_DIR})
set_tests_properties(linux_servers.stop PROPERTIES FIXTURES_CLEANUP LinuxServers)

# Test files that do not run on Windows, and why.
set(VAKTO_WINDOWS_SKIPS
  "intake/ContactArrivalTest.cpp|needs Linux network namespaces"
  "intake/LinkedNamespaces.cpp|needs Linux network namespaces"
  "link/FtpBoundsTest.cpp|its scripted servers use POSIX sockets and Linux thread calls"
  "settings/SystemKeyringTest.cpp|needs the Secret Service (D-Bus, GNOME keyring)"
  "app/CloseDuringOperationTest.cpp|sends POSIX signals to a child process"
  "app/WindowPlaceTest.cpp|runs the program itself through tests/support/ProgramRun, not built for Windows yet"
  "app/ProgramProcessTest.cpp|runs the program with POSIX limits and signals"
)
set(VAKTO_WINDOWS_SKIPPED_FILES "")
foreach(entry ${VAKTO_WINDOWS_SKIPS})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 reason)
  list(APPEND VAKTO_WINDOWS_SKIPPED_FILES "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME windows_skip.${name}
    COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED on Windows: ${file} ${reason}")
  set_tests_properties(windows_skip.${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED on Windows")
endforeach()

# One test program a folder, as on Linux, from the files that run on Windows; the folder of what
# only Windows has.
set(VAKTO_TESTS_windows windows/WindowsFilesTest.cpp)
foreach(area platform common records adif settings link intake station app windows)
  vakto_add_unit_test(test_${area} SOURCES ${VAKTO_TESTS_${area}})
endforeach()

# The tests of texts that say UTC, once more under zones far from UTC.
include(${CMAKE_CURRENT_SOURCE_DIR}/FarZones.cmake)
vakto_add_far_zone_tests(FIXTURES_REQUIRED LinuxServers)

# The crash test ends the posting program at random moments.
add_dependencies(test_records journal_driver)
target_compile_definitions(test_records PRIVATE VAKTO_JOURNAL_DRIVER="$<TARGET_FILE:journal_driver>")

# The full disk on a small drive: a tmpfs mounted for the test program in a mount namespace.
add_test(NAME records.full_disk
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/records/run_on_small_disk.sh ${CMAKE_BINARY_DIR}/small-disk
          ${CMAKE_BINARY_DIR}/wine-small-disk ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:test_records>
          BothKinds/FullDiskTest.*)
set_tests_properties(records.full_disk PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "^SKIPPED:"
                                                  FAIL_REGULAR_EXPRESSION "FAILED"
                                                  FIXTURES_REQUIRED LinuxServers)

# What only Windows has: pipes and devices by name, files held by other programs.
add_executable(hold_file helpers/hold_file.cpp)
target_link_options(hold_file PRIVATE -municode)
add_dependencies(test_windows hold_file)
target_compile_definitions(test_windows PRIVATE VAKTO_HOLD_FILE="$<TARGET_FILE:hold_file>")

# The Windows program itself: its version resource and icon, the desktop's visual styles and the
# Credential Manager. Its own Wine prefix, since one test switches the desktop's theme there.
add_executable(version_probe helpers/version_probe.cpp helpers/version_probe.rc)
target_link_libraries(version_probe PRIVATE vakto_core)
vakto_add_unit_test(test_desktop NO_DISCOVERY SOURCES
  desktop/CredentialManagerTest.cpp
  desktop/NativeWindowTest.cpp
  desktop/ProgramFileTest.cpp
  desktop/VisualStylesTest.cpp)
target_include_directories(test_desktop PRIVATE app)
target_link_libraries(test_desktop PRIVATE advapi32)
add_dependencies(test_desktop vakto version_probe)
target_compile_definitions(test_desktop PRIVATE VAKTO_VERSION_PROBE="$<TARGET_FILE:version_probe>")
gtest_discover_tests(test_desktop
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 120
  # One variable a property (the test program itself takes the offscreen platform).
  PROPERTIES ENVIRONMENT "VAKTO_WINEPREFIX=${CMAKE_BINARY_DIR}/wine-desktop"
             ENVIRONMENT_MODIFICATION "QT_QPA_FONTDIR=set:Z:/usr/share/fonts/truetype/dejavu"
             TIMEOUT 300)

# The installer under Wine, driven from the Linux side in a Wine prefix of its own: the silent
# install over an older version and the silent uninstall, with what each leaves.
add_test(NAME installer.silent_install_and_uninstall
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installer/check_installer.sh ${CMAKE_BINARY_DIR})
set_tests_properties(installer.silent_install_and_uninstall PROPERTIES TIMEOUT 600 SKIP_REGULAR_EXPRESSION "^SKIPPED:")

# The main window on Windows' own window system, under Xvfb, in a Wine prefix of its own.
find_program(VAKTO_XVFB_RUN xvfb-run)
if(VAKTO_XVFB_RUN AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME desktop.native_window
    COMMAND ${VAKTO_XVFB_RUN} -a env VAKTO_WINEPREFIX=${CMAKE_BINARY_DIR}/wine-window
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:test_desktop> --gtest_filter=NativeWindow.*
            -platform windows)
  # xvfb-run -a picks its display by trying one after another: one at a time.
  set_tests_properties(desktop.native_window PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED"
                                                        RESOURCE_LOCK xvfb_run)
else()
  add_test(NAME desktop.native_window
    COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED on Windows: the native window test runs under Wine and Xvfb (xvfb-run)")
  set_tests_properties(desktop.native_window PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
endif()

# Windows' session end during a store: vakto.exe under Wine and Xvfb against a page server, run
# from the Linux side, that never answers the store.
add_test(NAME session.end_during_a_store
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/session/check_session_end.sh ${CMAKE_BINARY_DIR})
set_tests_properties(session.end_during_a_store PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "^SKIPPED:")

# --help, --version and the command line's errors in the console the program was started from.
add_executable(console_parent helpers/console_parent.cpp)
# Linked statically: it runs under Wine without the build's folders on WINEPATH.
target_link_options(console_parent PRIVATE -municode -static)
add_test(NAME console.help_version_and_errors
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/console/check_console.sh ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:console_parent>)
set_tests_properties(console.help_version_and_errors PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "^SKIPPED:"
                                                                 RESOURCE_LOCK xvfb_run)

# vakto.exe ends within 5 s of its window closing, in every state of the link: under Wine on
# Xvfb with a window manager, whose close reaches the program as WM_CLOSE.
add_test(NAME exit.window_close
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/exit/check_exit.sh windows ${CMAKE_BINARY_DIR})
set_tests_properties(exit.window_close PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "^SKIPPED:")

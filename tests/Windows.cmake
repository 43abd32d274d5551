# The tests of the Windows build. They run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (or
# on Windows as they are), on the offscreen platform. A test file that cannot run there is not
# built; instead a test of its name says why and counts as skipped.

file(GLOB VAKTO_TEST_SUPPORT CONFIGURE_DEPENDS support/*.cpp support/*.h)
# The program under test run with its output read: not on Windows yet.
list(FILTER VAKTO_TEST_SUPPORT EXCLUDE REGEX ".*/ProgramRun\\.cpp$")
add_library(vakto_test_support STATIC ${VAKTO_TEST_SUPPORT})
target_include_directories(vakto_test_support PUBLIC support)
target_link_libraries(vakto_test_support PUBLIC vakto_gui Qt6::Test GTest::gtest)
target_compile_options(vakto_test_support PUBLIC -Wall -Wextra)
# Paths of the Linux side: the page servers and openssl run there (see below).
target_compile_definitions(vakto_test_support PUBLIC
  VAKTO_TEST_PYTHON="/usr/bin/python3"
  VAKTO_TEST_SUPPORT_DIR="${CMAKE_CURRENT_SOURCE_DIR}/support")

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
  "common/DurableFileTest.cpp|uses POSIX permissions, FIFOs and file-size limits"
  "common/AnsiTextTest.cpp|uses a POSIX file-size limit (RLIMIT_FSIZE)"
  "adif/AdifLogTest.cpp|uses POSIX permissions and FIFOs"
  "adif/AdifLogEditsTest.cpp|uses POSIX permissions and file-size limits"
  "records/CrashTest.cpp|kills a Linux helper process at random moments (fork, signals)"
  "records/FullDiskTest.cpp|mounts a small tmpfs (Linux mount namespaces)"
  "intake/ContactArrivalTest.cpp|needs Linux network namespaces"
  "intake/LinkedNamespaces.cpp|needs Linux network namespaces"
  "intake/PendingContactsFileTest.cpp|uses POSIX permissions and FIFOs"
  "link/FtpBoundsTest.cpp|its scripted servers use POSIX sockets and Linux thread calls"
  "link/LinkReentryTest.cpp|makes a FIFO (mkfifo)"
  "link/LinkHintsTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "link/LinkRetryTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "app/ConnectionHintsTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "link/FtpTransferModesTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "link/LogInRefusedTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "link/TransportContractTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "app/NetworkContactsTest.cpp|under Wine its process intermittently does not end after the FTP transport's thread ran against a real server (the tests themselves pass)"
  "link/PageServerLinkTest.cpp|makes symbolic links with POSIX calls (::symlink)"
  "settings/ServerSettingsTest.cpp|uses POSIX permissions"
  "settings/SettingsTest.cpp|uses POSIX permissions and FIFOs"
  "settings/StartupOptionsTest.cpp|uses POSIX folders and permissions"
  "settings/SystemKeyringTest.cpp|needs the Secret Service (D-Bus, GNOME keyring)"
  "station/RecentContactsTest.cpp|uses POSIX permissions and FIFOs"
  "app/CloseDuringOperationTest.cpp|sends POSIX signals to a child process"
  "app/MainWindowInputTest.cpp|uses POSIX permissions"
  "app/MainWindowStartTest.cpp|uses POSIX permissions"
  "app/OpenBoxTest.cpp|makes a FIFO (mkfifo)"
  "app/WindowPlaceTest.cpp|runs the program itself through tests/support/ProgramRun, not built for Windows yet"
  "app/ProgramProcessTest.cpp|runs the program with POSIX limits and signals"
  "app/ServerSettingsWindowTest.cpp|uses POSIX permissions"
  "records/SyncOrderTest.cpp|not yet built for Windows"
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

# One test program a folder, as on Linux, from the files that run on Windows.
foreach(area platform common records adif settings link intake station app windows)
  file(GLOB sources CONFIGURE_DEPENDS ${area}/*.cpp)
  if(sources)
    list(REMOVE_ITEM sources ${VAKTO_WINDOWS_SKIPPED_FILES})
  endif()
  if(sources)
    add_executable(test_${area} ${sources})
    target_link_libraries(test_${area} PRIVATE vakto_test_support)
    gtest_discover_tests(test_${area}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      # The fonts and the helper's port file are set by wine-run.sh.
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 FIXTURES_REQUIRED LinuxServers
                 TIMEOUT 300)
  endif()
endforeach()

# What only Windows has: pipes and devices by name, files held by other programs.
add_executable(hold_file helpers/hold_file.cpp)
target_link_options(hold_file PRIVATE -municode)
add_dependencies(test_windows hold_file)
target_compile_definitions(test_windows PRIVATE VAKTO_HOLD_FILE="$<TARGET_FILE:hold_file>")

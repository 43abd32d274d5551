# Installing the program as a desktop program, and its Debian package (cpack -G DEB); on Windows
# its folder that runs as it is, and that folder as a ZIP (cpack -G ZIP).
if(WIN32)
  include(cmake/WindowsFolder.cmake)
else()
  include(GNUInstallDirs)

  configure_file(dist/vakto.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/dist/${VAKTO_APPSTREAM_ID}.metainfo.xml @ONLY)

  install(TARGETS vakto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES dist/vakto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES dist/vakto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${VAKTO_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES docs/user-guide.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vakto)
endif()

set(CPACK_PACKAGE_NAME vakto)
set(CPACK_PACKAGE_VENDOR "Vakto")
set(CPACK_PACKAGE_CONTACT "Vakto developers <vakto@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publishes a DX-pedition's blog lines and contacts to its web page")
set(CPACK_PACKAGE_DESCRIPTION
  "Vakto is a small desktop client with which an amateur-radio DX-pedition publishes one-line\n\
blog posts and logged contacts to its public web page over FTP. It works offline first:\n\
nothing typed is lost while the link is down.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(NOT WIN32)
  # The Windows folder strips its files itself.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VAKTO_WEBSITE_BASE}")
# The dependencies are the Debian packages of the libraries the program is linked with
# (dpkg-shlibdeps): Qt 6 core, network, gui, widgets and the keychain library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin (xcb, wayland), which Qt's gui library only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The keychain library loads libsecret when the program runs, and talks to a keyring service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0, gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)

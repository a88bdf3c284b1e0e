# `cmake --install build --prefix DIR` puts the program with its icon, desktop entry and
# help page under DIR; `make package` builds a Debian package from the same rules.
include(GNUInstallDirs)

set(vorla_programs vorlascan vorlatrace vorla-host)
foreach(program ${vorla_programs})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(VORLA_RESOURCES ${CMAKE_SOURCE_DIR}/resources)
install(FILES ${VORLA_RESOURCES}/vorlascan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORLA_RESOURCES}/icons/vorlascan.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The help page is found from the program's folder as ../share/vorlascan/help.
install(DIRECTORY ${VORLA_RESOURCES}/help/ DESTINATION share/vorlascan/help)
install(FILES ${VORLA_RESOURCES}/samples/sample.pbm DESTINATION share/vorlascan/samples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION "${VORLA_VERSION_TEXT}")
# The package carries the programs without their debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME vorlascan)
set(CPACK_PACKAGE_VENDOR "Qen")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns scanned pictures into editable outlines")
set(CPACK_PACKAGE_CONTACT "VorlaScan developers <vorlascan@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies come from the installed programs themselves; the SVG plugins, a font
# that holds the interface's Chinese characters, cairo (PDF and EPS drawings) and SANE
# (scanning) are loaded at run time, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, fonts-noto-cjk | fonts-arphic-uming, xdg-utils, libcairo2, libsane1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sane-utils, qt6-translations-l10n")
include(CPack)

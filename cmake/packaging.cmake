# Install rules and the Debian package. `make install PREFIX=... DESTDIR=...` runs
# `cmake --install`; `make deb` runs cpack in the build directory.
include(GNUInstallDirs)

install(TARGETS taltuchk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sample-board maker is installed under a name that says whose it is.
install(PROGRAMS $<TARGET_FILE:mkboard> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME taltuchk-mkboard)
install(FILES ${PROJECT_SOURCE_DIR}/man/taltuchk.1 ${PROJECT_SOURCE_DIR}/man/taltuchk-mkboard.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README and HACKING.md side by side, so that the README's link to HACKING.md holds.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/HACKING.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/taltuchk)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taltuchk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "audit and edit the time-bank balances of a bulletin board's users")
set(CPACK_PACKAGE_DESCRIPTION
    "TaltuChk shows a bulletin board's users one per screen from the board's own files\n\
(USERS, USERS.INF, the PCBNDX name indexes) and edits the time-bank balance that an\n\
add-on door keeps per user, in place, beside a running board.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TaltuChk maintainers <taltuchk@localhost>")
# What the binary links: the C library, the C++ runtime and terminfo.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libtinfo6 (>= 6)")
# Installed programs carry no debugging symbols.
set(CPACK_STRIP_FILES TRUE)
include(CPack)

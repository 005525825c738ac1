# The Debian package: `cpack -G DEB` in a build folder after its build (or
# scripts/package.sh, which builds the optimised build and packs it). The
# installed tree goes under one prefix, /opt/vpadmin (the layout of
# cmake/VpInstall.cmake); the desktop entries and icons are linked from where
# the desktop looks for them (/usr/share/applications,
# /usr/share/icons/hicolor), and the copyright and changelog lie in
# /usr/share/doc/vpadmin, where Debian expects them. The package does not own
# /opt, which the base system makes: removing it never removes /opt. The USB
# rule is shipped in share/vpadmin/udev for the administrator to enable.
# The installation and the package take the build as it is: they build
# nothing first (CPack's "preinstall" would otherwise build every target of
# the folder, tests and benchmarks included). Build before installing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(VP_PACKAGE_CONTACT "Voice unit administration <vpadmin@vpadmin.example.org>" CACHE STRING
    "Maintainer of the Debian package: name <mail address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vpadmin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "Voice unit administration")
set(CPACK_PACKAGE_CONTACT "${VP_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Administration console of the voice-processing unit")
# The extended description (CPack puts the summary line before it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "radurad reads the unit's configuration tables over LAN, USB or modem,
edits them and writes them back; varnholt chooses the unit model and
tressavel runs the unit's backup schedules unattended.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/vpadmin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the programs and libraries link
# (dpkg-shlibdeps, of dpkg-dev); our own libraries are found through their
# run path. What the link does not show is named here: two libraries loaded
# when first used, libsndfile (the wave check of a prompt import) and
# unixODBC (the ODBC export), and what the console loads to open its window
# on X: the packages of the Qt plugins it loads (the X11 platform plugin and
# the input context and image plugins of Qt's GUI library, the SVG image
# plugin) and the X cursor library that the X11 plugin loads by name. The GUI
# library's own package (which holds its plugins) comes from the link already,
# so it is not named twice. The help pages open in the desktop's browser
# through xdg-open (xdg-utils).
# (tests/desktop checks these against what a running console has loaded.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(VP_PACKAGE_LOADED_DEPENDS "libsndfile1, libodbc2, libqt6svg6, libxcursor1, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VP_PACKAGE_LOADED_DEPENDS}")
# A modem connection dials through pppd; LAN and USB need nothing more.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ppp")
# The programs carry no debugging information in the package.
set(CPACK_STRIP_FILES ON)
# The package's documents, written into the staged tree by the script below.
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/package-doc/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/package-doc/changelog.Debian @ONLY)
set(CPACK_VP_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
# The staged tree gets the desktop's links and the documents before it is
# packed; the package made is rid of its /opt entry after.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/VpPackageDesktopLinks.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/VpPackageNoOpt.cmake)
include(CPack)

# The Debian package: `cpack -G DEB` in a build folder after its build (or
# scripts/package.sh, which builds the optimised build and packs it). The
# installed tree goes under one prefix, /opt/vpadmin; the desktop entries
# and icons are linked from where the desktop looks for them
# (/usr/share/applications, /usr/share/icons/hicolor). The USB rule is
# shipped in share/vpadmin/udev for the administrator to enable.
# The installation and the package take the build as it is: they build
# nothing first (CPack's "preinstall" would otherwise build every target of
# the folder, tests and benchmarks included). Build before installing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vpadmin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Voice unit administration")
set(CPACK_PACKAGE_CONTACT "Voice unit administration <vpadmin@localhost>")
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
# run path. Two libraries are loaded when first used, which the link does
# not show: libsndfile (the wave check of a prompt import) and unixODBC
# (the ODBC export).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1, libodbc2")
# The programs carry no debugging information in the package.
set(CPACK_STRIP_FILES ON)
# The staged tree gets the desktop's links before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/VpPackageDesktopLinks.cmake)
include(CPack)

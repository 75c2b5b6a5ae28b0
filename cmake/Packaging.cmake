# A Debian package of what "cmake --install" installs: "cpack -G DEB" in a
# build configured with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does
# both). The dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps), so they follow the libraries of the machine that builds.
set(CPACK_PACKAGE_NAME "crateloom")
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_CONTACT "Tarvik <crateloom@tarvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "author and build deployment packages for managed mobile devices")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Crateloom describes a deployment package for managed mobile devices in a .vtp project\n"
       "file and builds it into a .pcg package, from its desktop program or in batch mode\n"
       "(crateloom -b). pcgtool inspects, checks and unpacks packages.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The "System" theme takes the desktop's colours (a dark GNOME gives a dark
# window) through Qt's GTK platform theme; KDE brings its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme")
include(CPack)

# Debian packages of what "cmake --install" installs: "cpack -G DEB" in a
# build configured with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does
# both). Two packages: crateloom-cli (the command for batch builds and
# pcgtool, which load no Qt) and crateloom (the desktop program and its help,
# desktop entry and icons, on top of crateloom-cli), each with a -dbgsym
# package of its debug symbols. The dependencies come from the shared
# libraries the programs link (dpkg-shlibdeps), so they follow the libraries
# of the machine that builds.
set(CPACK_PACKAGE_NAME "crateloom")
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_CONTACT "${CRATELOOM_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Not stripped here: the -dbgsym packages take the debug symbols out first,
# then the programs are stripped.
set(CPACK_STRIP_FILES OFF)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(CRATELOOM_BUILD_GUI)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvik.invalid/crateloom")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME "crateloom-cli")
string(CONCAT CPACK_COMPONENT_CLI_DESCRIPTION
    "build and inspect deployment packages for managed mobile devices\n"
    "Crateloom describes a deployment package for managed mobile devices in a\n"
    "project file (.vtp) and builds it into a package (.pcg). This package holds\n"
    "the command for batch builds (crateloom -b), which needs no display, and\n"
    "pcgtool, which inspects, checks and unpacks packages.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME "crateloom")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION "x11")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "crateloom-cli (= ${PROJECT_VERSION})")
string(CONCAT CPACK_COMPONENT_DESKTOP_DESCRIPTION
    "author deployment packages for managed mobile devices\n"
    "Crateloom describes a deployment package for managed mobile devices in a\n"
    "project file (.vtp) and builds it into a package (.pcg). This package holds\n"
    "the desktop program: the project workspace, the New Package Wizard and the\n"
    "offline help.")
# The "System" theme takes the desktop's colours (a dark GNOME gives a dark
# window) through Qt's GTK platform theme; KDE brings its own.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme")
include(CPack)

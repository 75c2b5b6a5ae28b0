#!/usr/bin/env bash
# Builds the Debian packages of Crateloom with CPack into build-package/ (or
# $CRATELOOM_PACKAGE_DIR), without the tests: crateloom-cli (crateloom for
# batch builds, pcgtool, their manual pages and completions), crateloom (the
# desktop program, its help and desktop files) and a -dbgsym package of each.
# Their dependencies come from the shared libraries the programs link. The
# compiler and linker take Debian's hardening flags (dpkg-buildflags), the
# packages are dated by SOURCE_DATE_EPOCH (the last commit's time when it is
# unset), so two runs on one commit give the same bytes. The jobs are
# $CMAKE_BUILD_PARALLEL_LEVEL (by default one per processor). The last two
# lines printed are the .debs' paths; install them with:
#   apt-get install ./crateloom-cli_*.deb ./crateloom_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh packaging
build_dir="${CRATELOOM_PACKAGE_DIR:-build-package}"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRATELOOM_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build "$build_dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$build_dir"/*.deb "$build_dir"/*.ddeb
(cd "$build_dir" && cpack -G DEB >/dev/null)
for package in crateloom-cli crateloom; do
    for deb in "$build_dir/${package}_"*.deb; do
        if [ -e "$deb" ]; then
            echo "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
        fi
    done
done

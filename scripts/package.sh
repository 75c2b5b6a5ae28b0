#!/usr/bin/env bash
# Builds the Debian package of Crateloom (both programs, their manual pages,
# completions, help and desktop files) with CPack into build-package/ (or
# $CRATELOOM_PACKAGE_DIR), without the tests. Its dependencies come from the
# shared libraries the programs link. The last line printed is the .deb's
# path; install it with: apt-get install ./crateloom_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
build_dir="${CRATELOOM_PACKAGE_DIR:-build-package}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRATELOOM_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
(cd "$build_dir" && cpack -G DEB >/dev/null)
package="$(ls -t "$build_dir"/crateloom_*.deb | head -n 1)"
echo "$(cd "$(dirname "$package")" && pwd)/$(basename "$package")"

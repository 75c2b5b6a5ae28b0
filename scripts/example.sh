#!/usr/bin/env bash
# Sets everything up, builds the program (not the tests: scripts/test.sh
# builds those), and builds the example project into a package with the
# batch mode. The example is copied first, so the tracked
# project file keeps its counters.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
CRATELOOM_BUILD_TARGETS=crateloom scripts/build.sh
build_dir="${CRATELOOM_BUILD_DIR:-build}"
work="$build_dir/example"
rm -rf "$work"
cp -r examples/demo "$work"
"$build_dir/app/crateloom" -b "$work/Demo.vtp"
echo "The example package is at $(cd "$work/built" && pwd)/Demo.pcg"

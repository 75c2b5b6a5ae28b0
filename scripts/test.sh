#!/usr/bin/env bash
# Builds Crateloom and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
werror="OFF"
if [ "${CI:-}" = "true" ]; then
    werror="ON"
fi
scripts/build.sh -DCRATELOOM_WERROR="$werror"
ctest --test-dir "${CRATELOOM_BUILD_DIR:-build}" -j "$(nproc)" --output-on-failure

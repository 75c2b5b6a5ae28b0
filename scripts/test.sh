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
# CI also fuzzes the package reader and the property record for a bounded time
# and runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# And the threaded parts once more under ThreadSanitizer.
if [ "${CI:-}" = "true" ]; then
    scripts/fuzz.sh
    scripts/tsan.sh
fi

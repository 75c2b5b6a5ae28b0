#!/usr/bin/env bash
# Sets everything up and builds Crateloom.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
echo "Crateloom is built in ${CRATELOOM_BUILD_DIR:-build}/. (Building the example project into a package comes with the batch mode.)"

#!/usr/bin/env bash
# Configures and builds Crateloom into build/ (or $CRATELOOM_BUILD_DIR):
# everything, or only the targets named in $CRATELOOM_BUILD_TARGETS.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${CRATELOOM_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${CRATELOOM_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"

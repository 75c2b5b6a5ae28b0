#!/usr/bin/env bash
# Builds the threaded parts of the core with ThreadSanitizer into build-tsan/
# and runs their tests: the build thread against the user-interface thread
# (stop, close and destroy at every report), and the parallel chunk encoders.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${CRATELOOM_TSAN_BUILD_DIR:-build-tsan}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCRATELOOM_SANITIZE_THREAD=ON -DCRATELOOM_BUILD_GUI=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target app_tests parallel_build_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# The byte-for-byte comparison across thread counts builds large packages many
# times; it adds no thread interleavings the other pool tests lack, and under
# ThreadSanitizer it would outlast its time limit.
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure \
    -R '^(DocumentSeams|BatchBuild|BuildRunner|ParallelBuild|ChunkEncodePool)' \
    -E 'EveryThreadCountWritesTheSamePackage'

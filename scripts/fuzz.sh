#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each on a fresh seed corpus for a bounded
# time, then runs the GUI-free test suite under the same sanitizers.
#
#   CRATELOOM_FUZZ_BUILD_DIR   build folder (default build-fuzz)
#   CRATELOOM_FUZZ_SECONDS     time per fuzz target (default 30)
#
# A finding is kept as BUILD_DIR/fuzz-artifacts/TARGET-crash-... and fails the
# script; replay it with BUILD_DIR/fuzz/TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${CRATELOOM_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${CRATELOOM_FUZZ_SECONDS:-30}"
werror="OFF"
if [ "${CI:-}" = "true" ]; then
    werror="ON"
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCRATELOOM_FUZZ=ON -DCRATELOOM_SANITIZE=ON -DCRATELOOM_BUILD_GUI=OFF \
    -DCRATELOOM_WERROR="$werror" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$(cd "$build_dir" && pwd)/fuzz-artifacts"
mkdir -p "$artifacts"
"$build_dir/fuzz/make_fuzz_seeds" "$work/seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for pair in reader:fuzz_package_reader proprecord:fuzz_prop_record deflate:fuzz_small_deflate; do
    seeds="${pair%%:*}"
    target="${pair##*:}"
    mkdir -p "$work/corpus-$seeds"
    echo "Fuzzing $target for ${seconds}s"
    # The reader target changes its working folder, so every path is absolute.
    "$build_dir/fuzz/$target" "$work/corpus-$seeds" "$work/seeds/$seeds" \
        -max_total_time="$seconds" -artifact_prefix="$artifacts/$target-" -print_final_stats=1 2>"$work/$target.log" || {
        tail -n 60 "$work/$target.log"
        echo "$target found a fault; see $artifacts" >&2
        exit 1
    }
    grep -E "^(Done|stat::number_of_executed_units)" "$work/$target.log" || true
done

echo "Running the test suite under the sanitizers"
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure

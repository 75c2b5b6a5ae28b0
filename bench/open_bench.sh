#!/usr/bin/env bash
# Makes a project of many entries (sharing a few small source files), then
# measures opening it in the main window and building it in batch mode.
# Usage: bench/open_bench.sh [ENTRIES] (default 100000); needs a build made
# with -DCRATELOOM_BUILD_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
entries="${1:-100000}"
build_dir="${CRATELOOM_BUILD_DIR:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen

python3 bench/make_many_project.py "$work/project" "$entries"

project="$work/project/Many.vtp"
cp "$project" "$work/Many.vtp.orig"
echo "window open ($entries entries):"
"$build_dir/bench/crateloom_open_bench" "$project"
echo "a plain QTreeView over a QStandardItemModel of its own ($entries entries):"
"$build_dir/bench/crateloom_open_bench" --peer "$project"
echo "a plain QTreeView over a list model of the entries read ($entries entries):"
"$build_dir/bench/crateloom_open_bench" --peer-model "$project"
echo "batch build ($entries entries):"
cp "$work/Many.vtp.orig" "$project"
/usr/bin/time -f "seconds=%e cpu_seconds=%U+%S peak_rss_kib=%M" "$build_dir/app/crateloom" -b "$project" >/dev/null

#!/usr/bin/env bash
# Makes a project of many entries, then times in the main window deleting
# every selected file entry (10,000 and 100,000 by default) and adding a
# folder of 10,000 files to a project of 100,000 entries.
# Usage: bench/tree_bench.sh [DELETE_COUNTS] [ADD_FILES] [ADD_INTO]
# (default "10000 100000", 10000, 100000); needs a build made with
# -DCRATELOOM_BUILD_BENCH=ON ($CRATELOOM_BUILD_DIR, default build).
set -euo pipefail
cd "$(dirname "$0")/.."
delete_counts="${1:-10000 100000}"
add_files="${2:-10000}"
add_into="${3:-100000}"
build_dir="${CRATELOOM_BUILD_DIR:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" QT_QPA_PLATFORM=offscreen

# make_project FOLDER ENTRIES: a project whose entries share four small sources.
make_project() {
    python3 bench/make_many_project.py "$1" "$2"
}

for count in $delete_counts; do
    make_project "$work/delete$count" "$count"
    "$build_dir/bench/crateloom_tree_bench" delete "$work/delete$count/Many.vtp"
done

make_project "$work/add" "$add_into"
python3 - "$work/incoming" "$add_files" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    sub = os.path.join(folder, f"d{i // 1000}")
    os.makedirs(sub, exist_ok=True)
    with open(os.path.join(sub, f"n{i}.txt"), "w") as f:
        f.write("x")
PY
# The floors: walking the same folder for the names only, and for the names
# and each file's status, which an entry needs for its size.
python3 - "$work/incoming" <<'PY'
import os, sys, time
start = time.monotonic()
files = sum(len(names) for _, _, names in os.walk(sys.argv[1]))
print(f"walk files={files} seconds={time.monotonic() - start:.3f}")
start = time.monotonic()
files = 0
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        os.stat(os.path.join(folder, name))
        files += 1
print(f"walk-status files={files} seconds={time.monotonic() - start:.3f}")
PY
"$build_dir/bench/crateloom_tree_bench" add-folder "$work/add/Many.vtp" "$work/incoming"

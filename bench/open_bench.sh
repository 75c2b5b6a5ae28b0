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

python3 - "$work/project" "$entries" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(folder, "files"))
for i in range(4):
    with open(os.path.join(folder, "files", f"s{i}.txt"), "w") as f:
        f.write(f"source {i}\n" * 10)
head = """[Fileoptions]
Encrypt=1
Compress=1
Format=1
[Info]
Name=Many
VersionStr=1.0
CommentStr=
Wrap=0
Build=0
BuildDir=checked/
WrapDir=built/
File=Many.pcg
TotalFileSize=0
ExtraSize=0
TotalPackageSize=0
Processor=ALL
Platform=PPC
Osver=5.0-6.0
VendorName=
Type=0
Prompt=0
PromptMsg=
PromptTimeout=10
[Files]"""
lines = [head]
for i in range(1, count + 1):
    lines.append(f"File{i}Src=files\\s{i % 4}.txt\nFile{i}Path=\\Program Files\\Many\\d{i // 1000}\\f{i}.txt\n"
                 f"File{i}Flags=1\nFile{i}Type=0\nFile{i}Params=\nFile{i}Uninst=")
with open(os.path.join(folder, "Many.vtp"), "w", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
PY

project="$work/project/Many.vtp"
cp "$project" "$work/Many.vtp.orig"
echo "window open ($entries entries):"
"$build_dir/bench/crateloom_open_bench" "$project"
echo "batch build ($entries entries):"
cp "$work/Many.vtp.orig" "$project"
/usr/bin/time -f "seconds=%e cpu_seconds=%U+%S peak_rss_kib=%M" "$build_dir/app/crateloom" -b "$project" >/dev/null

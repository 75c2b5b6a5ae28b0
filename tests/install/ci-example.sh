#!/usr/bin/env bash
# The CI example (docs/ci/build-package.sh) builds the example project of a
# fresh checkout into a package outside it, checks the report and verifies
# the package, and the checkout is clean afterwards; a wrong project fails it.
# Run as: ci-example.sh SOURCE_FOLDER CRATELOOM PCGTOOL
set -euo pipefail
source_folder=$1
export CRATELOOM=$2 PCGTOOL=$3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Settings, cache and log of this run only.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
export XDG_DATA_HOME="$work/data" XDG_DOCUMENTS_DIR="$work/documents" XDG_CONFIG_DIRS="$work/etc"
mkdir -p "$HOME"

checkout="$work/checkout"
mkdir -p "$checkout"
cp -r "$source_folder/examples" "$checkout/"
git -C "$checkout" init -q
git -C "$checkout" add .
git -C "$checkout" -c user.name=ci -c user.email=ci@example.invalid commit -q -m example

fail=0
cd "$checkout"
if ! CRATELOOM_SETTINGS="Compressor=zlib9" bash "$source_folder/docs/ci/build-package.sh" \
    examples/demo/Demo.vtp "$work/out/Demo.pcg" "$work/out/report.json" >"$work/log" 2>&1; then
    echo "the CI example failed:" >&2
    cat "$work/log" >&2
    fail=1
fi
grep -q '^OK: ' "$work/log" || { echo "pcgtool did not verify the package" >&2; fail=1; }
grep -qF '"encoder": "zlib9"' "$work/out/report.json" || { echo "the setting did not reach the build" >&2; fail=1; }
if [ -n "$(git status --porcelain)" ]; then
    echo "the checkout changed:" >&2
    git status --porcelain >&2
    fail=1
fi
# The same commit built again gives the same package.
cp "$work/out/Demo.pcg" "$work/first.pcg"
CRATELOOM_SETTINGS="Compressor=zlib9" bash "$source_folder/docs/ci/build-package.sh" \
    examples/demo/Demo.vtp "$work/out/Demo.pcg" >/dev/null 2>&1 || fail=1
cmp -s "$work/first.pcg" "$work/out/Demo.pcg" || { echo "a second build gave another package" >&2; fail=1; }

status=0
bash "$source_folder/docs/ci/build-package.sh" examples/missing.vtp "$work/out/Missing.pcg" >/dev/null 2>&1 || status=$?
if [ "$status" -ne 3 ]; then
    echo "a missing project gave exit status $status, not 3" >&2
    fail=1
fi
exit $fail

#!/usr/bin/env bash
# Builds a Crateloom project in a CI job and checks the package, leaving the
# checkout as it was: the project file is only read (--no-save), the package
# goes where the job says (--output), the JSON report tells the outcome, and
# pcgtool verifies the package. A build refused because another program is
# building the project (exit status 5) is tried again a few times.
#
#   build-package.sh PROJECT.vtp PACKAGE.pcg [REPORT.json]
#
# $CRATELOOM and $PCGTOOL name the programs (crateloom and pcgtool on PATH by
# default); $CRATELOOM_SETTINGS, if set, is passed on as --set options
# ("Compressor=zlib9 BuildThreads=2"). Exits with crateloom's status when the
# build fails, 1 when the report or the package is not what it should be.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 PROJECT.vtp PACKAGE.pcg [REPORT.json]" >&2
    exit 2
fi
project=$1
package=$2
report=${3:-${package%.pcg}.json}
crateloom=${CRATELOOM:-crateloom}
pcgtool=${PCGTOOL:-pcgtool}

settings=()
for setting in ${CRATELOOM_SETTINGS:-}; do
    settings+=(--set "$setting")
done

for attempt in 1 2 3; do
    status=0
    "$crateloom" -b --no-save --output "$package" --report "$report" "${settings[@]}" -- "$project" || status=$?
    if [ "$status" -ne 5 ]; then
        break
    fi
    echo "another program is building $project; trying again ($attempt)" >&2
    sleep 10
done
if [ "$status" -ne 0 ]; then
    echo "the build failed with exit status $status; see $report" >&2
    exit "$status"
fi

# The report says what was built; the project file was left alone.
for field in '"exitCode": 0' '"projectSaved": false' "\"package\": \"$(cd "$(dirname "$package")" && pwd)/$(basename "$package")\""; do
    if ! grep -qF "$field" "$report"; then
        echo "the report $report does not say $field" >&2
        exit 1
    fi
done

"$pcgtool" verify "$package"

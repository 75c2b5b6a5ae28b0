#!/usr/bin/env bash
# The bash completions complete options, commands and the right files, with
# bash alone. Run as: completion.sh FOLDER_OF_THE_COMPLETIONS
set -euo pipefail
source "$1/crateloom"
source "$1/pcgtool"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir "My Projects"
touch "My Projects/Demo.vtp" "My Projects/notes.txt" scanner.pcg

fail=0
expect() { # WHAT EXPECTED...
    local what=$1
    shift
    if [ "${COMPREPLY[*]}" != "$*" ]; then
        echo "$what: got '${COMPREPLY[*]}', expected '$*'" >&2
        fail=1
    fi
}
COMP_WORDS=(crateloom --re); COMP_CWORD=1; _crateloom; expect "crateloom --re" --report
COMP_WORDS=(crateloom -b "My Projects/"); COMP_CWORD=2; _crateloom; expect "a project" "My Projects/Demo.vtp"
COMP_WORDS=(crateloom -platform ""); COMP_CWORD=2; _crateloom; expect "each platform on its own" xcb wayland offscreen
[ ${#COMPREPLY[@]} -eq 3 ] || { echo "-platform: ${#COMPREPLY[@]} candidates, expected 3" >&2; fail=1; }
COMP_WORDS=(crateloom -style ""); COMP_CWORD=2; _crateloom
[ ${#COMPREPLY[@]} -eq 2 ] || { echo "-style: ${#COMPREPLY[@]} candidates, expected 2" >&2; fail=1; }
COMP_WORDS=(crateloom -b --no); COMP_CWORD=2; _crateloom; expect "crateloom --no" --no-save
COMP_WORDS=(crateloom -b --set Bu); COMP_CWORD=3; _crateloom; expect "a setting" BuildThreads=
COMP_WORDS=(crateloom -b --set Compressor=s); COMP_CWORD=3; _crateloom; expect "an encoder" Compressor=smallest
COMP_WORDS=(crateloom -b -o "My Projects/n"); COMP_CWORD=3; _crateloom; expect "any file after -o" "My Projects/notes.txt"
COMP_WORDS=(pcgtool ve); COMP_CWORD=1; _pcgtool; expect "pcgtool ve" verify
COMP_WORDS=(pcgtool list sc); COMP_CWORD=2; _pcgtool; expect "a package" scanner.pcg
COMP_WORDS=(pcgtool list x.pcg --c); COMP_CWORD=3; _pcgtool; expect "list --c" --chunks
COMP_WORDS=(pcgtool un); COMP_CWORD=1; _pcgtool; expect "pcgtool un" unpack
COMP_WORDS=(pcgtool unpack x.pcg --p); COMP_CWORD=3; _pcgtool; expect "unpack --p" --project
exit $fail

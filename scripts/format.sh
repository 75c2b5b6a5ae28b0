#!/usr/bin/env bash
# Formats every C++ source of the project in the house style (.clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | grep -v '^tests/packager/data/' | xargs clang-format -i --style=file

#!/usr/bin/env bash
# Installs what Crateloom needs to build and test on Debian 12, when missing;
# with "packaging", only what building the Debian packages needs (no test
# tool chain). Runs as root (or through sudo when it is available).
set -euo pipefail

# Enough to build the programs and their Debian packages.
packages=(
    build-essential cmake ninja-build pkg-config file dpkg-dev git
    zlib1g-dev libdeflate-dev libxxhash-dev libmspack-dev libfmt-dev qt6-base-dev
)
if [ "${1:-}" != "packaging" ]; then
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev
        clang clang-format libclang-rt-14-dev
        gcab zip pigz
        xvfb xauth dbus at-spi2-core python3-pyatspi xdotool imagemagick
        groff-base appstream
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

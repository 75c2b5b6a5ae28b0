#!/usr/bin/env bash
# Takes the README's screenshots: the main window with the example project
# open and built and two editors showing (the script and a file's
# properties), once in each theme, into docs/screenshots/. Needs a build
# (scripts/build.sh) and xvfb, xdotool and imagemagick. On the bare X server
# "System" is Qt's own style without a desktop's colours.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${CRATELOOM_BUILD_DIR:-build}"
binary="$(pwd)/$build_dir/app/crateloom"
out="$(pwd)/docs/screenshots"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shoot() { # THEME_NUMBER NAME
    local home="$work/$2"
    mkdir -p "$home/config/Tarvik" "$home/runtime"
    chmod 700 "$home/runtime"
    cp -r examples/demo "$home/demo"
    printf '[Settings]\nView%%20Theme=%s\n' "$1" > "$home/config/Tarvik/Crateloom.conf"
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/runtime" HOME="$home" \
    xvfb-run -a -s '-screen 0 1280x860x24' sh -c "
        '$binary' '$home/demo/Demo.vtp' &
        program=\$!
        sleep 3
        xdotool mousemove 600 400 click 1
        xdotool key F7
        sleep 3
        # The rows of Post-Install and readme.txt in the project tree.
        xdotool mousemove 115 211 click --repeat 2 --delay 80 1
        sleep 1
        xdotool mousemove 115 121 click --repeat 2 --delay 80 1
        sleep 1
        xdotool mousemove 700 700
        import -window root -crop 1200x800+0+0 +repage '$out/main-window-$2.png'
        kill \$program"
}

shoot 3 system
shoot 4 dark
shoot 0 office2000
shoot 1 officexp
shoot 2 office2003
echo "Screenshots are in $out"

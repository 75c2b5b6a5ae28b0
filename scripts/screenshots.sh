#!/usr/bin/env bash
# Takes the README's screenshots and the dialogs' reference shots:
#   docs/screenshots/main-window-THEME.png  the main window with the example
#       project open and built and two editors showing, in each theme and
#       in System at 200 % (main-window-system-200.png);
#   docs/screenshots/dialogs/NAME-LOOK.png  the start page, every page of the
#       New Package Wizard (a Windows CE and a printer project), the file and
#       Android attributes, Add Script, both pages of Options, the help
#       window, Customize and About, each in the looks "system", "dark" and
#       "system-200" (System at 200 % scaling);
#   docs/screenshots/edit-menu-THEME.png  the Edit menu after four entries
#       were deleted with one key, naming the step Undo takes, in System and
#       Dark;
#   docs/screenshots/problems-THEME.png, tree-filter-THEME.png and
#       dialogs/edit-entries-THEME.png  a missing source in the Problems
#       pane, the tree's filter box, and four entries edited at once, in
#       System and Dark;
#   docs/screenshots/script-editor-LOOK.png  the example's Post-Install
#       script in its tab, the words "start" found, in System and Dark, at
#       100 % and 200 %;
#   docs/screenshots/package-view-PAGE-THEME.png  the example's package,
#       built in batch mode and opened in its own window, on its
#       Information and Files pages, in System and Dark.
# Arguments name the sessions to run (main-dark, dialogs-system-200...);
# none runs them all. Needs a build (scripts/build.sh) and xvfb, xdotool and
# imagemagick; pngquant or optipng make the files smaller, and openbox draws
# the windows' frames with their titles, when installed. On the bare X server "System" is
# Qt's own style without a desktop's colours.
#
# Every step waits for the window it needs by its title, so a slow machine
# makes the run slower, not wrong; a window that never comes stops the run
# with its name.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build_dir="${CRATELOOM_BUILD_DIR:-build}"
binary="$root/$build_dir/app/crateloom"
out="$root/docs/screenshots"

# --- Inside the X session -------------------------------------------------

program=""
main=""
frame=()

# Openbox, when installed, draws the windows' frames, so a shot shows the
# title (the main window's names the project); without it a shot is a
# window's inside.
start_window_manager() {
    command -v openbox > /dev/null || return 0
    openbox > /dev/null 2>&1 &
    local deadline=$((SECONDS + 30))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; do
        ((SECONDS < deadline)) || { echo "screenshots: openbox did not start" >&2; exit 1; }
        sleep 0.1
    done
    frame=(-frame)
}

# The id of the first visible window whose title matches the pattern, once
# it is there. A window that goes while the search looks at it is an X error
# that ends the search: it looks again.
wait_window() { # TITLE_PATTERN
    local deadline=$((SECONDS + 30)) id
    until id="$(xdotool search --onlyvisible --limit 1 --name "$1" 2> /dev/null)" && [[ -n "$id" ]]; do
        if ((SECONDS > deadline)); then
            echo "screenshots: no window \"$1\" appeared" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "$id"
}

wait_gone() { # TITLE_PATTERN
    local deadline=$((SECONDS + 30))
    while xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; do
        if ((SECONDS > deadline)); then
            echo "screenshots: the window \"$1\" stayed open" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# The first visible window besides the main window, once it is there (the
# help window's title is the topic it shows).
wait_new_window() {
    local deadline=$((SECONDS + 30)) id
    while ((SECONDS < deadline)); do
        for id in $(xdotool search --onlyvisible --name . 2> /dev/null); do
            [[ "$id" != "$main" ]] && { echo "$id"; return; }
        done
        sleep 0.1
    done
    echo "screenshots: no new window appeared" >&2
    exit 1
}

# Without a window manager nobody gives the keyboard back to the main
# window when a dialog closes; a command key goes to the focused window, so
# every command starts by focusing the main window.
focus_main() { xdotool windowfocus --sync "$main"; }

# A menu opens on its own a moment after its key; the keys that follow
# must not arrive before it.
menu() { # KEY KEYS_IN_THE_MENU...
    focus_main
    xdotool key "$1"
    sleep 0.4
    shift
    xdotool key --delay 80 "$@"
}

shrink() { # PNG
    if command -v pngquant > /dev/null; then
        pngquant --force --skip-if-larger --output "$1" -- "$1" || true
    elif command -v optipng > /dev/null; then
        optipng -quiet -o2 "$1"
    fi
}

# The window as it is drawn: a newly mapped window paints on the next turn
# of its event loop, and a changed page on the one after.
shot() { # WINDOW_ID FILE
    sleep 0.5
    import "${frame[@]}" -window "$1" -strip -define png:compression-level=9 "$2"
    shrink "$2"
}

dialog_shot() { # WINDOW_ID NAME
    shot "$1" "$out/dialogs/$2-$look.png"
}

start_program() { # ARGUMENTS...
    "$binary" "$@" &
    program=$!
    main="$(wait_window 'Crateloom$')"
    focus_main
}

stop_program() {
    kill "$program"
    wait "$program" || true
}

main_window_shot() { # NAME
    start_program "$HOME/demo/Demo.vtp"
    touch "$HOME/before-build"
    xdotool key F7
    # A build ends by writing the new counters into the project file.
    local deadline=$((SECONDS + 60))
    until [[ "$HOME/demo/Demo.vtp" -nt "$HOME/before-build" ]]; do
        ((SECONDS < deadline)) || { echo "screenshots: the build did not end" >&2; exit 1; }
        sleep 0.2
    done
    # The rows of Post-Install and readme.txt in the project tree. Their
    # editors open inside the main window, with no window of their own to
    # wait for.
    local s="${SHOT_SCALE:-1}"
    xdotool mousemove --window "$main" $((115 * s)) $((237 * s)) click --repeat 2 --delay 80 1
    sleep 1
    xdotool mousemove --window "$main" $((115 * s)) $((147 * s)) click --repeat 2 --delay 80 1
    sleep 1
    xdotool mousemove --window "$main" $((660 * s)) $((670 * s))
    shot "$main" "$out/main-window-$1.png"
    stop_program
}

# Page 1 with the name typed and the platform chosen, then each page after
# it with Next (the default button); Cancel at the end leaves nothing made.
wizard_shots() { # PLATFORM NAME
    focus_main
    xdotool key ctrl+n
    local sheet
    sheet="$(wait_window '^New Package Wizard - Package Information')"
    xdotool type --delay 20 "Shots"
    # Location, its Browse button, Processor, Platform.
    xdotool key --delay 50 Tab Tab Tab Tab
    xdotool type --delay 20 "$1"
    dialog_shot "$sheet" "wizard-1-information-$2"
    local step=2
    if [[ "$2" != printer ]]; then
        xdotool key Return
        wait_window '^New Package Wizard - Add Scripts' > /dev/null
        dialog_shot "$sheet" "wizard-$step-scripts-$2"
        step=$((step + 1))
    fi
    xdotool key Return
    wait_window '^New Package Wizard - Add Files' > /dev/null
    dialog_shot "$sheet" "wizard-$step-files-$2"
    step=$((step + 1))
    xdotool key Return
    wait_window '^New Package Wizard - Size Settings' > /dev/null
    dialog_shot "$sheet" "wizard-$step-size-$2"
    # Escape asks before what was entered is lost; Yes closes.
    xdotool key Escape
    sleep 1
    xdotool key alt+y
    wait_gone '^New Package Wizard'
}

# Project > Add Files or Add Android Apk: the file chooser, then the
# attributes of the chosen file.
attributes_shot() { # DOWN_KEYS FILE NAME
    # Build Package, Check Package (Stop Build is off), then the Add commands.
    menu alt+p $1 Return
    wait_window '^Select and add' > /dev/null
    # In quotes, as the chooser takes several names: its completion then
    # offers nothing, so no list pops up to take the Return.
    xdotool type --delay 20 "\"$2\""
    xdotool key Return
    local dialog
    dialog="$(wait_window 'Attributes$')"
    dialog_shot "$dialog" "$3"
    xdotool key Escape
    wait_gone 'Attributes$'
}

dialog_shots() {
    start_program
    dialog_shot "$main" start-page
    # The first item that starts so: "Windows CE" (a space would open the list).
    wizard_shots "Windows" wince
    wizard_shots "Printer" printer
    stop_program

    start_program "$HOME/demo/Demo.vtp"
    echo x > "$HOME/extra.txt"
    echo x > "$HOME/extra.apk"
    attributes_shot "Down Down" "$HOME/extra.txt" file-attributes
    attributes_shot "Down Down Down Down" "$HOME/extra.apk" android-attributes

    menu alt+p Down Down Down Down Down Return
    dialog_shot "$(wait_window '^Add Script')" add-script
    xdotool key Escape
    wait_gone '^Add Script'

    menu alt+t Return
    local options
    options="$(wait_window '^Options$')"
    dialog_shot "$options" options-file-setting
    xdotool key ctrl+Tab
    dialog_shot "$options" options-build
    xdotool key Escape
    wait_gone '^Options$'

    # View > Toolbars, whose last entry is Customize.
    menu alt+v Return Up Return
    dialog_shot "$(wait_window '^Customize$')" customize
    xdotool key Escape
    wait_gone '^Customize$'

    menu alt+h Down Return
    dialog_shot "$(wait_window '^About')" about
    xdotool key Escape
    wait_gone '^About'

    focus_main
    xdotool key F1
    dialog_shot "$(wait_new_window)" help-window
    stop_program
}

# The four files selected from the first (its row in the project tree) with
# Shift+Down, one Delete, then the Edit menu open on Undo.
edit_menu_shot() { # LOOK
    start_program "$HOME/demo/Demo.vtp"
    xdotool mousemove --window "$main" 115 147 click 1
    sleep 0.5
    xdotool key --delay 80 shift+Down shift+Down shift+Down Delete
    sleep 0.5
    focus_main
    xdotool key alt+e
    # The menu is a window of its own, drawn over the main window: the
    # screen holds both.
    sleep 1
    shot root "$out/edit-menu-$1.png"
    xdotool key Escape
    stop_program
}

# Editing a project (readme.txt's row is at 115,147): a source gone shows in the Problems pane (View >
# Views > Problems) with its entry marked in the tree; the tree's filter box keeps
# the entries that match; the four files edited at once (Shift+F10, E).
editing_shots() { # LOOK
    rm "$HOME/demo/files/config.xml"
    start_program "$HOME/demo/Demo.vtp"
    menu alt+v v
    sleep 0.4
    xdotool key b
    sleep 1
    shot "$main" "$out/problems-$1.png"
    focus_main
    xdotool mousemove --window "$main" 115 147 click 1
    xdotool key ctrl+f
    xdotool type --delay 20 "re"
    sleep 0.5
    shot "$main" "$out/tree-filter-$1.png"
    xdotool key --delay 80 Escape
    focus_main
    xdotool mousemove --window "$main" 115 147 click 1
    sleep 0.5
    xdotool key --delay 80 shift+Down shift+Down shift+Down shift+F10
    sleep 0.4
    xdotool key e
    dialog_shot "$(wait_window '^Edit 4 Entries$')" edit-entries
    xdotool key Escape
    wait_gone '^Edit 4 Entries$'
    stop_program
}

# The package window's pages are tabs: Alt and the page's mnemonic.
package_shots() { # LOOK
    "$binary" -b -q "$HOME/demo/Demo.vtp"
    start_program "$HOME/demo/built/Demo.pcg"
    local window
    window="$(wait_window ' - Package$')"
    xdotool windowfocus --sync "$window"
    shot "$window" "$out/package-view-information-$1.png"
    xdotool key alt+f
    shot "$window" "$out/package-view-files-$1.png"
    stop_program
}

# The script's editor was open when the project last closed (the profile
# says so), so it comes back with the project, in its tab.
script_shot() { # LOOK
    # A few of the device's commands beside the example's comments.
    printf '%s\r\n' '; Post-Install script' '; runs after the files are copied' \
        'start /wait "\Program Files\Demo\DemoApp.exe" /setup' 'regload "\Windows\settings.reg"' \
        'xmlconfig "\Windows\config.xml"' > "$HOME/demo/scripts/posti.cmd"
    start_program "$HOME/demo/Demo.vtp"
    sleep 1
    # The keyboard starts in the tree: its last row is the script, Enter
    # brings its editor forward.
    xdotool key End Return
    sleep 1
    xdotool key ctrl+f
    xdotool type --delay 20 "start"
    xdotool key Return
    shot "$main" "$out/script-editor-$1.png"
    stop_program
}

inside() { # WHAT LOOK
    look="$2"
    start_window_manager
    case "$1" in
    main) main_window_shot "$look" ;;
    dialogs) dialog_shots ;;
    package) package_shots "$look" ;;
    edit) edit_menu_shot "$look" ;;
    script) script_shot "$look" ;;
    editing) editing_shots "$look" ;;
    esac
}

# --- Around it: one X session per look ------------------------------------

if [[ "${1:-}" == --inside ]]; then
    shift
    inside "$@"
    exit
fi

mkdir -p "$out/dialogs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

session() { # WHAT THEME_NUMBER LOOK SCALE
    # Arguments pick sessions by name ("dialogs-dark", "main-system").
    if (($# > 4)) && [[ " ${*:5} " != *" $1-$3 "* ]]; then
        return
    fi
    local home="$work/$1-$3"
    mkdir -p "$home/config/Tarvik" "$home/runtime"
    chmod 700 "$home/runtime"
    cp -r examples/demo "$home/demo"
    printf '[Settings]\nView%%20Theme=%s\n' "$2" > "$home/config/Tarvik/Crateloom.conf"
    if [[ "$1" == script ]]; then
        printf '[Open%%20Editors]\n1\\Project=%s\n1\\Sources=scripts\\\\posti.cmd\nsize=1\n' \
            "$home/demo/Demo.vtp" >> "$home/config/Tarvik/Crateloom.conf"
    fi
    # The program's first start takes a window a little smaller than the
    # screen: 1200x800 at 100 %.
    local screen="$((1280 * $4))x$((860 * $4))x24"
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" HOME="$home" QT_SCALE_FACTOR="$4" SHOT_SCALE="$4" \
        xvfb-run -a -s "-noreset -screen 0 $screen" "$0" --inside "$1" "$3"
}

# The theme numbers of the "View Theme" setting.
session main 3 system 1 "$@"
session main 4 dark 1 "$@"
session main 0 office2000 1 "$@"
session main 1 officexp 1 "$@"
session main 2 office2003 1 "$@"
session main 3 system-200 2 "$@"
session package 3 system 1 "$@"
session edit 3 system 1 "$@"
session edit 4 dark 1 "$@"
session package 4 dark 1 "$@"
session editing 3 system 1 "$@"
session editing 4 dark 1 "$@"
session script 3 system 1 "$@"
session script 4 dark 1 "$@"
session script 3 system-200 2 "$@"
session script 4 dark-200 2 "$@"
session dialogs 3 system 1 "$@"
session dialogs 4 dark 1 "$@"
session dialogs 3 system-200 2 "$@"
echo "Screenshots are in $out"

"""End to end, editing several entries at once: start the real crateloom on a
copy of the example project, select its four file entries, open "Edit
Selected Entries..." from the keyboard (Shift+F10, E), choose one copy rule for
all four and save. The project file then carries that rule on each entry and
every other bit and field as it was; Ctrl+Z takes the whole edit back in one
step and Ctrl+Y brings it again, the title's star following the saved state.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    edit_many_entries.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import re
import shutil

from desktop import click, fail, find, in_scratch_folder, keys, main_window, run_program, tree_item, wait_for

FILES = ["readme.txt", "DemoApp.exe", "settings.reg", "config.xml"]

# The copy rule's bits: always copy, copy if missing, replace if older.
COPY_RULE_BITS = 0x01 | 0x02 | 0x20
COPY_IF_MISSING_BIT = 0x02


def title(app):
    window = main_window(app)
    return window.name if window is not None else ""


def entry_flags(project):
    """The flags of each file entry, by entry number."""
    with open(project, encoding="latin-1") as source:
        return {int(n): int(v) for n, v in re.findall(r"^File(\d+)Flags=(\d+)$", source.read(), re.MULTILINE)}


def other_entry_lines(project):
    """The [Files] section's lines other than the entries' flags. (A save may
    add keys the example leaves out to [Info].)"""
    with open(project, encoding="latin-1") as source:
        files = source.read().split("[Files]", 1)[1]
    return [line for line in files.splitlines() if not re.match(r"^File\d+Flags=", line)]


def run(binary, example, work):
    project_folder = os.path.join(work, "demo")
    shutil.copytree(example, project_folder)
    project = os.path.join(project_folder, "Demo.vtp")
    before = entry_flags(project)
    other_lines = other_entry_lines(project)
    run_program(binary, [project], work, lambda program, app: drive(app, project))

    after = entry_flags(project)
    for number in range(1, len(FILES) + 1):
        expected = (before[number] & ~COPY_RULE_BITS) | COPY_IF_MISSING_BIT
        if after[number] != expected:
            fail("entry %d has flags %d, expected %d (was %d)" % (number, after[number], expected, before[number]))
    script = len(FILES) + 1
    if after.get(script) != before.get(script):
        fail("the script entry's flags changed: %s -> %s" % (before.get(script), after.get(script)))
    if other_entry_lines(project) != other_lines:
        fail("the edit changed more of the entries than their copy rules")
    print("OK: one copy rule set on four entries in one step, undone and redone")


def drive(app, project):
    click(tree_item(app, FILES[0]))
    keys("shift+Down", "shift+Down", "shift+Down", "shift+F10")
    # The context menu's own mnemonic: Edit Selected &Entries...
    keys("e")
    wait_for("the Edit 4 Entries dialog", lambda: find(app, "dialog", "Edit 4 Entries"))
    # Alt+C goes to the copy rule; "C" picks the one rule that starts with it,
    # "Copy the file to the device if it does not already exist"; Return is OK.
    keys("alt+c", "C", "Return")
    wait_for("the dialog closed", lambda: find(app, "dialog", "Edit 4 Entries") is None or None)
    wait_for("the star in the title", lambda: "*" in title(app) or None)

    # Without a window manager the window takes keys again only after a click.
    click(main_window(app))
    keys("ctrl+s")
    wait_for("a title without a star after saving", lambda: "*" not in title(app) or None)
    saved = entry_flags(project)

    keys("ctrl+z")
    wait_for("the star after undoing the edit", lambda: "*" in title(app) or None)
    keys("ctrl+y")
    wait_for("no star once the edit is redone", lambda: "*" not in title(app) or None)
    if entry_flags(project) != saved:
        fail("undo and redo wrote the project file")

    keys("ctrl+q")


if __name__ == "__main__":
    in_scratch_folder(run)

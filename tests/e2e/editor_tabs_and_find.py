"""End to end, the editor area: start the real crateloom on a copy of the
example project, find the keyboard in the project tree, open a file's properties and the Post-Install script from
the tree and find them as tabs of the editor area, find a word of the script
with Ctrl+F, turn the tabs into windows under Window and back, and, after
Exit and a new start on the same project, find the editors open again.
Everything is reached through the accessibility tree and driven with real
clicks and keys.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    editor_tabs_and_find.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import shutil

from desktop import choose_from_menu, click, double_click, fail, find, in_scratch_folder, keys, run_program, \
    tree_item, type_text, wait_for

import pyatspi

AREA = "Editor windows"


def editors(app):
    """The editor area's windows: (title, showing) of each, in their order."""
    area = find(app, "layered pane", AREA, showing=True)
    if area is None:
        return None
    frames = [area.getChildAtIndex(i) for i in range(area.childCount)]
    return [(frame.name, frame.getState().contains(pyatspi.STATE_SHOWING)) for frame in frames
            if frame is not None and frame.getRoleName() in ("frame", "internal frame")]


def tabs_are(app, names):
    """Tabs: the editors are there, and only the current one, the last, shows."""
    wanted = [(name, index == len(names) - 1) for index, name in enumerate(names)]
    return wait_for("the tabs %r" % names, lambda: editors(app) == wanted)


def windows_are(app, names):
    """Windows of their own: every editor shows."""
    wanted = [(name, True) for name in names]
    return wait_for("the windows %r" % names, lambda: editors(app) == wanted)


def selected_text(text):
    reader = text.queryText()
    if reader.getNSelections() < 1:
        return None
    start, end = reader.getSelection(0)
    return reader.getText(start, end)


def find_in_script(app):
    editor = wait_for("the script text", lambda: find(app, "text", "Post-Install", showing=True))
    click(editor)
    keys("ctrl+Home")
    keys("ctrl+f")
    field = wait_for("the find field", lambda: find(app, "text", "Find", showing=True))
    if not field.getState().contains(pyatspi.STATE_FOCUSED):
        fail("Ctrl+F did not put the focus into the find field")
    type_text("copied")
    keys("Return")
    wait_for("the word found and selected in the script", lambda: selected_text(editor) == "copied")
    # Esc closes the bar and gives the text back the focus, the word still selected.
    keys("Escape")
    wait_for("the text focused again", lambda: editor.getState().contains(pyatspi.STATE_FOCUSED))
    if find(app, "text", "Find", showing=True) is not None:
        fail("Esc left the find bar open")


def tree_has_the_focus(app):
    """A project opened from the command line leaves the keyboard in its tree."""
    tree = wait_for("the project tree", lambda: find(app, "tree", "Project tree"))
    wait_for("the project tree focused", lambda: tree.getState().contains(pyatspi.STATE_FOCUSED))


def first_run(app):
    tree_has_the_focus(app)
    double_click(tree_item(app, "readme.txt"))
    tabs_are(app, ["readme.txt"])
    double_click(tree_item(app, "Post-Install"))
    tabs_are(app, ["readme.txt", "Post-Install"])
    find_in_script(app)

    # Windows of their own, and back to tabs.
    choose_from_menu(app, "Window", "Windows")
    windows_are(app, ["readme.txt", "Post-Install"])
    choose_from_menu(app, "Window", "Tabbed")
    tabs_are(app, ["readme.txt", "Post-Install"])

    # Nothing was changed: Exit closes without a question.
    choose_from_menu(app, "File", "Exit")


def second_run(app):
    # The editors open when the project closed came back with it, the one in front last.
    tabs_are(app, ["readme.txt", "Post-Install"])
    choose_from_menu(app, "File", "Exit")


def run(binary, example, work):
    project_folder = os.path.join(work, "demo")
    shutil.copytree(example, project_folder)
    project = os.path.join(project_folder, "Demo.vtp")
    before = open(project, "rb").read()
    run_program(binary, [project], work, lambda program, app: first_run(app))
    run_program(binary, [project], work, lambda program, app: second_run(app))
    if open(project, "rb").read() != before:
        fail("the project file changed though nothing was edited")
    print("OK: the tree focused after opening, tabs, find in the script, windows and back, editors reopened")


if __name__ == "__main__":
    in_scratch_folder(run)

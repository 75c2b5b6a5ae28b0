"""End to end, undo: start the real crateloom on a copy of the example
project, select the four file entries with Shift+Down, remove them with one
Delete, and undo with Ctrl+Z: the four are back in their order, the title has
no star (the project is as saved again) and the project file was never
touched. Everything is reached through the accessibility tree and driven with
real clicks and keys.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    undo_delete.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import shutil

from desktop import choose_from_menu, click, fail, find, in_scratch_folder, keys, main_window, run_program, \
    tree_item, wait_for

import pyatspi

FILES = ["readme.txt", "DemoApp.exe", "settings.reg", "config.xml"]


def tree_names(app):
    """The texts of the project tree's items, top to bottom."""
    tree = wait_for("the project tree", lambda: find(app, "tree", "Project tree"))
    items = pyatspi.utils.findAllDescendants(
        tree, lambda n: n is not None and n.getRoleName() in ("tree item", "table cell"))
    return [item.name for item in items]


def files_shown(app):
    return [name for name in tree_names(app) if name in FILES]


def title(app):
    window = main_window(app)
    return window.name if window is not None else ""


def run(binary, example, work):
    project_folder = os.path.join(work, "demo")
    shutil.copytree(example, project_folder)
    project = os.path.join(project_folder, "Demo.vtp")
    with open(project, "rb") as source:
        saved = source.read()
    run_program(binary, [project], work, lambda program, app: drive(app))
    with open(project, "rb") as source:
        if source.read() != saved:
            fail("the project file changed")
    print("OK: four entries deleted with one key and back with Ctrl+Z")


def drive(app):
    wait_for("the four files in the tree", lambda: files_shown(app) == FILES or None)
    click(tree_item(app, FILES[0]))
    keys("shift+Down", "shift+Down", "shift+Down", "Delete")
    wait_for("the four files gone", lambda: files_shown(app) == [] or None)
    wait_for("the star in the title", lambda: "*" in title(app) or None)

    keys("ctrl+z")
    wait_for("the four files back in their order", lambda: files_shown(app) == FILES or None)
    wait_for("a title without a star", lambda: "*" not in title(app) or None)

    # As saved: File > Exit closes without a question.
    choose_from_menu(app, "File", "Exit")


if __name__ == "__main__":
    in_scratch_folder(run)

"""End to end, the editors: start the real crateloom on a copy of the example
project, change an entry's destination in its properties window, the package
file name in the "Project Properties" grid and a line of the Post-Install
script, save with Ctrl+S, and read what reached the project file and the
script file. Everything is reached through the accessibility tree and driven
with real clicks and keys.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    edit_and_save.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import shutil
import time

from desktop import (choose_from_menu, click, double_click, fail, find, in_scratch_folder, keys, run_program,
                     tree_item, type_text, wait_for)

import pyatspi

UTF16_MARKER = b"\xff\xfe"


def editor_window(app, title):
    """The MDI window of an editor, by its title."""
    roles = ("internal frame", "frame", "window", "panel")

    def matches(node):
        return node is not None and node.name == title and node.getRoleName() in roles

    return wait_for("the window " + title, lambda: pyatspi.utils.findDescendant(app, matches))


def project_text(project):
    with open(project, encoding="latin-1") as source:
        return source.read()


def saved(project, wanted):
    text = project_text(project)
    return text if wanted in text else None


def run(binary, example, work):
    project_folder = os.path.join(work, "demo")
    shutil.copytree(example, project_folder)
    project = os.path.join(project_folder, "Demo.vtp")
    script = os.path.join(project_folder, "scripts", "posti.cmd")
    run_program(binary, [project], work, lambda program, app: drive(app, project, script))
    print("OK: destination, package file name and script saved")


def retype_and_save(field, text, leave_keys, project, wanted):
    """Clicks `field`, replaces its text, presses `leave_keys`, saves with
    Ctrl+S and waits for the line `wanted` in the project file."""
    click(field)
    time.sleep(0.5)
    keys("ctrl+a")
    type_text(text)
    if leave_keys:
        keys(*leave_keys)
    keys("ctrl+s")
    wait_for("%r in the project file" % wanted, lambda: saved(project, wanted))


def change_destination(app, project):
    double_click(tree_item(app, "readme.txt"))
    window = editor_window(app, "readme.txt")
    # On Linux a combo box's accessible name is its value; its label names it
    # through a relation, and the file view has no other combo box.
    box = wait_for("the destination box", lambda: find(window, "combo box"))
    # Tab leaves the box, which takes the new folder into the working copy.
    retype_and_save(find(box, "text") or box, "\\Docs", ["Tab"], project, "File1Path=\\Docs\\readme.txt")


def change_package_file_name(app, project):
    grid = wait_for("the properties grid", lambda: find(app, "tree", "Project Properties")
                    or find(app, "tree table", "Project Properties"))
    cell = wait_for("the package file name's value",
                    lambda: find(grid, "table cell", "Package File Name: Demo.pcg")
                    or find(grid, "tree item", "Package File Name: Demo.pcg"))
    # Saving while the editor is still open commits its value first; the
    # extension is added then.
    retype_and_save(cell, "Shipping", [], project, "File=Shipping.pcg")


def add_script_line(app, script):
    before = open(script, "rb").read()
    if not before.startswith(UTF16_MARKER):
        fail("the example script is expected in UTF-16")
    double_click(tree_item(app, "Post-Install"))
    window = editor_window(app, "Post-Install")
    editor = wait_for("the script text", lambda: find(window, "text"))
    click(editor)
    keys("ctrl+End", "Return")
    type_text("echo e2e")
    keys("ctrl+s")

    def written():
        data = open(script, "rb").read()
        return data if "echo e2e".encode("utf-16-le") in data else None

    data = wait_for("the new line in the script file", written)
    if not data.startswith(UTF16_MARKER):
        fail("the script lost its UTF-16 marker")
    text = data[2:].decode("utf-16-le")
    # The example script ends with a line break, and keeps it.
    if not text.endswith("\r\necho e2e\r\n"):
        fail("unexpected script text: %r" % text[-60:])


def drive(app, project, script):
    change_destination(app, project)
    change_package_file_name(app, project)
    add_script_line(app, script)

    # Everything is saved: File > Exit closes without a question.
    choose_from_menu(app, "File", "Exit")


if __name__ == "__main__":
    in_scratch_folder(run)

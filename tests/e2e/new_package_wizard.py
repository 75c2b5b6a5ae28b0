"""End to end, a new user's first package: start the real crateloom without
a project, run the New Package Wizard with Ctrl+N (name, platform, the
Post-Install script, one file), finish it, answer "Build Package Now", and
check the project folder, the project file and the built package on disk;
then start the program again on the new project and find both entries in the
project tree; last, start it without a project and open the new one from the
start page's recent projects.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    new_package_wizard.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import time

import pyatspi

from desktop import (PROGRAM_TITLE, choose_from_menu, click, fail, find, in_scratch_folder, keys, main_window,
                     run_program, tree_item, type_text, wait_for, wait_for_output)

NAME = "FirstPackage"


def showing_dialog(app, title_start):
    """The dialog on screen whose title starts with `title_start`."""
    return wait_for("the dialog " + title_start, lambda: next(
        (d for d in _dialogs(app) if d.name.startswith(title_start)), None))


def _dialogs(app):
    return [child for child in app if child is not None and child.getRoleName() == "dialog"]


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def information_page(app):
    sheet = showing_dialog(app, "New Package Wizard - Package Information")
    # The name field has the focus; typing it extends the proposed location.
    type_text(NAME)
    location = wait_for("the project location", lambda: (lambda n: n if n and text_of(n).rstrip("/").endswith(
        NAME) else None)(find(sheet, "text", "Project Location")))
    folder = text_of(location).rstrip("/")
    click(find(sheet, "combo box", "(Please select)"))
    click(wait_for("Windows CE in the list", lambda: find(app, "list item", "Windows CE", showing=True)))
    click(find(sheet, "push button", "Next >"))
    return folder


def scripts_page(app):
    sheet = showing_dialog(app, "New Package Wizard - Add Scripts")
    click(wait_for("the Post-Install box", lambda: find(sheet, "check box", "Post-Install:")))
    click(find(sheet, "push button", "Next >"))


def files_page(app, source):
    sheet = showing_dialog(app, "New Package Wizard - Add Files or Folders")
    click(find(sheet, "push button", "Add ..."))
    # The button's menu is not on the accessibility bus; its mnemonic picks
    # "Add Files ...".
    time.sleep(0.5)
    keys("f")
    wait_for("the file chooser", lambda: next((d for d in _dialogs(app) if not d.name.startswith("New Package")),
                                               None))
    type_text(source)
    keys("Return")
    # The attributes of the new file: the proposed ones, with OK.
    attributes = wait_for("the file attributes dialog", lambda: next(
        (d for d in _dialogs(app) if find(d, "push button", "OK")), None))
    click(find(attributes, "push button", "OK"))
    wait_for("the file in the list", lambda: find(sheet, "table cell", source) or find(sheet, "tree item", source))
    click(find(sheet, "push button", "Next >"))


def size_page_and_finish(app):
    sheet = showing_dialog(app, "New Package Wizard - Size Settings")
    click(find(sheet, "push button", "Finish"))
    created = wait_for("the project-created dialog", lambda: find(app, "push button", "Build Package Now",
                                                                  showing=True))
    click(created)


def create_and_build(app, source):
    keys("ctrl+n")
    folder = information_page(app)
    scripts_page(app)
    files_page(app, source)
    size_page_and_finish(app)
    wait_for_output(app, "Package built successfully!")
    choose_from_menu(app, "File", "Exit")
    return folder


def check_on_disk(folder, source):
    project = os.path.join(folder, NAME + ".vtp")
    if not os.path.isfile(project):
        fail("no project file at " + project)
    text = open(project, encoding="latin-1").read()
    if source not in text:
        fail("the file is not in the project:\n" + text)
    # "checked" was made too, but a build removes it again while it is empty.
    for sub in ("built", "scripts"):
        if not os.path.isdir(os.path.join(folder, sub)):
            fail("no %s folder in %s" % (sub, folder))
    if not os.listdir(os.path.join(folder, "scripts")):
        fail("the Post-Install script file was not made")
    if not os.path.isfile(os.path.join(folder, "built", NAME + ".pcg")):
        fail("no package in " + os.path.join(folder, "built"))
    return project


def reopen(app):
    tree_item(app, "data.txt")
    tree_item(app, "Post-Install")
    choose_from_menu(app, "File", "Exit")


def open_from_start_page(app):
    """The start page lists the project opened last; a click opens it."""
    page = wait_for("the start page", lambda: find(app, "list", "Recent projects", showing=True))
    for button in ("Create New Package Project ...", "Open Existing Package Project"):
        wait_for("the start page's button " + button, lambda: find(app, "push button", button, showing=True))
    item = wait_for("the new project in the recent list", lambda: pyatspi.utils.findDescendant(
        page, lambda n: n is not None and n.getRoleName() == "list item" and n.name.startswith(NAME + ".vtp")))
    click(item)
    tree_item(app, "data.txt")
    wait_for("the project's name in the title", lambda: (lambda w: w if w and w.name == NAME + " - " + PROGRAM_TITLE
                                                        else None)(main_window(app)))
    choose_from_menu(app, "File", "Exit")


def run(binary, example, work):
    source = os.path.join(work, "data.txt")
    with open(source, "w") as data:
        data.write("a file for the device\n")
    created = {}
    run_program(binary, [], work, lambda program, app: created.setdefault("folder", create_and_build(app, source)))
    project = check_on_disk(created["folder"], source)
    run_program(binary, [project], work, lambda program, app: reopen(app))
    run_program(binary, [], work, lambda program, app: open_from_start_page(app))
    print("OK: created through the wizard, built, reopened, opened from the start page")


if __name__ == "__main__":
    in_scratch_folder(run)

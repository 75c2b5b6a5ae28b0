"""End to end, as a person or a screen reader meets the program: start the
real crateloom on a copy of the example project, build the package from the
menu, read the result from the output pane through the accessibility tree,
add a file through the real file chooser, close the window and answer the
question about the unsaved change.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    build_and_close.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import shutil

import pyatspi

from desktop import (choose_from_menu, click, fail, find, in_scratch_folder, is_enabled, keys, run_program,
                     type_text, wait_for, wait_for_output)


def run(binary, example, work):
    project_folder = os.path.join(work, "demo")
    shutil.copytree(example, project_folder)
    project = os.path.join(project_folder, "Demo.vtp")
    # A printer project: added files take the default attributes without a
    # further dialog, so the file chooser alone makes the change.
    with open(project, encoding="latin-1") as source:
        text = source.read().replace("Platform=PPC", "Platform=Printer")
    with open(project, "w", encoding="latin-1") as target:
        target.write(text)
    extra = os.path.join(work, "extra.txt")
    with open(extra, "w") as extra_file:
        extra_file.write("one more file\n")

    run_program(binary, [project], work, lambda program, app: drive(app, extra))

    saved = open(project, encoding="latin-1").read()
    if "extra.txt" not in saved:
        fail("the added file was not saved:\n" + saved)
    if not os.path.isfile(os.path.join(project_folder, "built", "Demo.pcg")):
        fail("no package in the output folder")
    print("OK: built, changed, saved on close")


def drive(app, extra):
    # Build Package from the menu; the build runs on its own thread, so the
    # action returns at once and the output fills while we watch.
    build = wait_for("Build Package enabled", lambda: (lambda n: n if is_enabled(n) else None)(
        find(app, "menu item", "Build Package")))
    build.queryAction().doAction(0)
    result = wait_for_output(app, "Package built successfully!")
    print("output pane:", result.strip().splitlines()[-1] if result.strip() else "")

    # Project > Add Files ... opens the file chooser (modal): a real click.
    wait_for("Build Package enabled again", lambda: is_enabled(find(app, "menu item", "Build Package")))
    choose_from_menu(app, "Project", "Add Files ...")
    chooser = wait_for("the file chooser", lambda: find(app, "dialog", showing=True))
    print("file chooser:", chooser.name)
    type_text(extra)
    keys("Return")
    wait_for("Save enabled by the change", lambda: is_enabled(find(app, "menu item", "Save Package Project")))

    # File > Exit with the change unsaved: the question, answered Yes.
    choose_from_menu(app, "File", "Exit")
    question = wait_for("the save question", lambda: find(app, "alert", showing=True))
    labels = pyatspi.utils.findAllDescendants(question, lambda n: n is not None and n.getRoleName() == "label")
    asked = " ".join(label.name for label in labels)
    if "Save changes to Veltrac - Crateloom - Demo?" not in asked:
        fail("unexpected question: " + asked)
    click(wait_for("the Yes button", lambda: find(question, "push button", "Yes")))


if __name__ == "__main__":
    in_scratch_folder(run)

"""End to end, as a person or a screen reader meets the program: start the
real crateloom on a copy of the example project, check a package with a
large source and watch its progress in the status bar until Esc stops it,
build the package from the menu, read the result from the output pane
through the accessibility tree, add a file through the real file chooser,
close the window and answer the question about the unsaved change.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt).

    build_and_close.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import shutil

import pyatspi

from desktop import (choose_from_menu, click, fail, find, in_scratch_folder, is_enabled, keys, run_program,
                     type_text, wait_for, wait_for_output)


# The large source: at memory speed a build still needs many seconds for it.
LARGE_BYTES = 3 << 30


def run(binary, example, work):
    project_folder = os.path.join(work, "demo")
    shutil.copytree(example, project_folder)
    project = os.path.join(project_folder, "Demo.vtp")
    # A printer project: added files take the default attributes without a
    # further dialog, so the file chooser alone makes the change.
    with open(project, encoding="latin-1") as source:
        text = source.read().replace("Platform=PPC", "Platform=Printer")
    # A source large enough that a build takes long to pack it: sparse, so it
    # costs no disk and is read at memory speed, yet the build must still
    # compress all of it.
    large = os.path.join(project_folder, "files", "large.bin")
    with open(large, "wb") as large_file:
        large_file.truncate(LARGE_BYTES)
    text += ("File6Src=files\\large.bin\nFile6Path=\\Program Files\\Demo\\large.bin\nFile6Flags=1\n"
             "File6Type=0\nFile6Params=\nFile6Uninst=\n")
    with open(project, "w", encoding="latin-1") as target:
        target.write(text)
    extra = os.path.join(work, "extra.txt")
    with open(extra, "w") as extra_file:
        extra_file.write("one more file\n")

    run_program(binary, [project], work, lambda program, app: drive(app, extra, large))

    saved = open(project, encoding="latin-1").read()
    if "extra.txt" not in saved:
        fail("the added file was not saved:\n" + saved)
    if not os.path.isfile(os.path.join(project_folder, "built", "Demo.pcg")):
        fail("no package in the output folder")
    print("OK: built, changed, saved on close")


def progress_shown(app):
    """The status bar's progress bar once it shows a share between none and
    all, with the value it shows."""
    bar = find(app, "progress bar", "Build progress", showing=True)
    if bar is None:
        return None
    value = bar.queryValue()
    return (bar, value.currentValue) if 0 < value.currentValue < value.maximumValue else None


def watch_and_stop_a_long_build(app, large):
    # Project > Check Package; the sources are large, so the build runs long
    # enough for the status bar to show it under way.
    check = wait_for("Check Package enabled", lambda: (lambda n: n if is_enabled(n) else None)(
        find(app, "menu item", "Check Package")))
    check.queryAction().doAction(0)
    wait_for("the status bar naming the build", lambda: find(app, "label", "Building Demo.pcg", showing=True))
    bar, first = wait_for("the progress bar part way", lambda: progress_shown(app))
    wait_for("the progress bar moving on", lambda: bar.queryValue().currentValue > first)
    stop = wait_for("Stop on the Build Manager bar", lambda: find(app, "push button", "Stop Build", showing=True))
    # The commands' states follow the build once per turn of the window's
    # event loop, and the accessibility bus tells of the change after that:
    # wait for it, but only while the build still runs.
    wait_for("the Stop button enabled while the build runs",
             lambda: "enabled" if is_enabled(stop) else
             ("ended" if progress_shown(app) is None else None))
    if not is_enabled(stop):
        fail("the build ended without the Stop button being enabled")
    print("progress bar: %d of %d" % (first, bar.queryValue().maximumValue))

    # Esc stops it; the status bar says Ready again, without the bar.
    keys("Escape")
    wait_for_output(app, "Terminated by user.")
    wait_for("the status bar ready", lambda: find(app, "label", "Ready", showing=True))
    wait_for("the progress bar gone", lambda: find(app, "progress bar", "Build progress", showing=True) is None)
    wait_for("Stop disabled", lambda: not is_enabled(find(app, "push button", "Stop Build")))
    # The build below packs the large source whole; small now, it takes no time.
    os.truncate(large, 0)


def drive(app, extra, large):
    watch_and_stop_a_long_build(app, large)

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
    # The project's name comes isolated, as every name the window shows.
    if "Save changes to Veltrac - Crateloom - \u2068Demo\u2069?" not in asked:
        fail("unexpected question: " + asked)
    click(wait_for("the Yes button", lambda: find(question, "push button", "Yes")))


if __name__ == "__main__":
    in_scratch_folder(run)

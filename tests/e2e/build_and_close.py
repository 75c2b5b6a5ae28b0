"""End to end, as a person or a screen reader meets the program: start the
real crateloom on a copy of the example project, build the package from the
menu, read the result from the output pane through the accessibility tree,
add a file through the real file chooser, close the window and answer the
question about the unsaved change.

Run under Xvfb with a D-Bus session and the accessibility bus (see
CMakeLists.txt). Modal dialogs are opened with real clicks and keys: an
accessibility action that opens one would only return once it closes.

    build_and_close.py CRATELOOM_BINARY EXAMPLE_PROJECT_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT = 60.0


def fail(message):
    raise AssertionError(message)


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls `probe` until it returns something true; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    problem = None
    while time.monotonic() < deadline:
        try:
            value = probe()
        except Exception as error:  # the tree changes while windows come and go
            value, problem = None, error
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for %s (last problem: %r)" % (what, problem))


def find_application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(root, role, name=None, showing=False):
    """The first descendant with the role (and name), depth first."""

    def matches(node):
        if node is None or node.getRoleName() != role:
            return False
        if name is not None and node.name != name:
            return False
        return not showing or node.getState().contains(pyatspi.STATE_SHOWING)

    return pyatspi.utils.findDescendant(root, matches)


def centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(node):
    x, y = centre(node)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


def keys(*sequence):
    subprocess.run(["xdotool", "key", "--delay", "50", *sequence], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def output_text(app):
    """The text of the output pane: the text inside the "Output Window" pane."""
    pane = find(app, "frame", "Output Window") or find(app, "panel", "Output Window")
    pane = pane or find(app, "dock", "Output Window") or app
    texts = pyatspi.utils.findAllDescendants(pane, lambda n: n is not None and n.getRoleName() == "text")
    return "".join(t.queryText().getText(0, t.queryText().characterCount) for t in texts)


def is_enabled(node):
    return node is not None and node.getState().contains(pyatspi.STATE_ENABLED)


def choose_from_menu(app, menu_name, item_name):
    """Opens a menu of the menu bar and picks an item, with the mouse."""
    bar = wait_for("the menu bar", lambda: find(app, "menu bar"))
    # Only the bar's own items: a submenu may hold an item of the same name.
    menu = wait_for("menu " + menu_name, lambda: next((m for m in bar if m.name == menu_name), None))
    click(menu)
    item = wait_for(item_name + " showing", lambda: find(menu, "menu item", item_name, showing=True))
    click(item)


def main():
    binary, example = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="crateloom-e2e-")
    try:
        run(binary, example, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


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

    env = dict(os.environ)
    for folder in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "HOME", "TMPDIR"):
        path = os.path.join(work, folder.lower())
        os.makedirs(path)
        env[folder] = path
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    program = subprocess.Popen([binary, project], env=env, cwd=work)
    try:
        drive(program, project, extra)
        code = program.wait(timeout=TIMEOUT)
        if code != 0:
            fail("crateloom ended with %d" % code)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()

    saved = open(project, encoding="latin-1").read()
    if "extra.txt" not in saved:
        fail("the added file was not saved:\n" + saved)
    if not os.path.isfile(os.path.join(project_folder, "built", "Demo.pcg")):
        fail("no package in the output folder")
    print("OK: built, changed, saved on close")


def drive(program, project, extra):
    app = wait_for("crateloom on the accessibility bus", lambda: find_application(program.pid))
    window = wait_for("the main window", lambda: find(app, "frame", "Veltrac - Crateloom"))
    # Without a window manager the window takes keys only after a click.
    click(window)

    # Build Package from the menu; the build runs on its own thread, so the
    # action returns at once and the output fills while we watch.
    build = wait_for("Build Package enabled", lambda: (lambda n: n if is_enabled(n) else None)(
        find(app, "menu item", "Build Package")))
    build.queryAction().doAction(0)
    result = wait_for("the success line in the output pane",
                      lambda: (lambda t: t if "Package built successfully!" in t else None)(output_text(app)))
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
    main()

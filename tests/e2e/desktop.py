"""What the end-to-end tests share: the program started in a sandbox of its
own on the accessibility bus, and the accessibility tree searched and driven
with real clicks and keys, as a person or a screen reader would.

Modal dialogs are opened with real clicks and keys: an accessibility action
that opens one would only return once it closes.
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


def sandboxed_environment(work):
    """The environment for a program run: settings, state, cache, documents and
    temporary files all below `work`, the accessibility bridge on."""
    env = dict(os.environ)
    for folder in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "HOME",
                   "TMPDIR"):
        path = os.path.join(work, folder.lower())
        os.makedirs(path, exist_ok=True)
        env[folder] = path
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


# How long a started program may take to appear on the accessibility bus, and
# how often it is started before the test gives up.
APPEAR_TIMEOUT = 30.0
STARTS = 2


def accessibility_bus_ready():
    """True once the session bus knows the accessibility bus and its registry
    answers: a program started before that never shows up in the tree."""
    address = subprocess.run(
        ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
        capture_output=True, timeout=30)
    if address.returncode != 0:
        return False
    pyatspi.Registry.getDesktop(0).childCount  # raises while the registry is not up
    return True


def start_on_the_bus(binary, arguments, work):
    """Starts the program once the accessibility bus is up and returns it with
    its accessible application. A start that never registers (the bridge may
    lose its first call on a very busy machine) is ended and made again, a
    bounded number of times."""
    wait_for("the accessibility bus", accessibility_bus_ready)
    for attempt in range(1, STARTS + 1):
        program = subprocess.Popen([binary, *arguments], env=sandboxed_environment(work), cwd=work)
        try:
            return program, wait_for("crateloom on the accessibility bus", lambda: find_application(program.pid),
                                     timeout=APPEAR_TIMEOUT)
        except AssertionError:
            program.kill()
            program.wait()
            if attempt == STARTS:
                raise
            print("crateloom did not appear on the accessibility bus within %d s; starting it again"
                  % APPEAR_TIMEOUT, file=sys.stderr)
    fail("unreachable")


# The main window's title ends with the program's fixed title; the open
# project's name (and a star for unsaved changes) comes before it.
PROGRAM_TITLE = "Veltrac - Crateloom"


def is_main_window(node):
    return (node is not None and node.getRoleName() == "frame" and
            (node.name == PROGRAM_TITLE or node.name.endswith(" - " + PROGRAM_TITLE)))


def main_window(app):
    """The main window, whatever project it shows."""
    return pyatspi.utils.findDescendant(app, is_main_window)


def run_program(binary, arguments, work, drive):
    """Starts the program, lets `drive(program, app)` use it, and expects it
    to end by itself with status 0 afterwards."""
    program, app = start_on_the_bus(binary, arguments, work)
    try:
        window = wait_for("the main window", lambda: main_window(app))
        # Without a window manager the window takes keys only after a click.
        click(window)
        drive(program, app)
        code = program.wait(timeout=TIMEOUT)
        if code != 0:
            fail("crateloom ended with %d" % code)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def in_scratch_folder(test):
    """Runs `test(binary, example, work)` with the command line's binary and
    example folder and a scratch folder that is removed afterwards."""
    binary, example = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="crateloom-e2e-")
    try:
        test(binary, example, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def double_click(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = extents.x + min(extents.width // 2, 40), extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"],
                   check=True)


def tree_item(app, name):
    """An item of the project tree, by its text."""
    tree = wait_for("the project tree", lambda: find(app, "tree", "Project tree"))
    return wait_for("tree item " + name, lambda: find(tree, "tree item", name) or find(tree, "table cell", name))


def wait_for_output(app, text):
    """Waits until the output pane holds `text`; its whole text."""
    try:
        return wait_for("%r in the output pane" % text, lambda: (lambda t: t if text in t else None)(output_text(app)))
    except AssertionError as error:
        fail("%s; the pane holds:\n%s" % (error, output_text(app)))

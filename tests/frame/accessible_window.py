#!/usr/bin/env python3
# The main window as a screen reader reads it, over AT-SPI: accessible_window.py PROGRAM.
#
# Runs on an X display (run-under-x.sh puts it on a private Xvfb with twm). Makes a small folder
# tree with a folder nobody may read, starts a private D-Bus session with the AT-SPI bus on it,
# starts PROGRAM on the tree with accessibility on, and reads the window through pyatspi: the
# folder tree's rows (name; size, share and state), the share graph (a list whose items mirror
# the tree's rows, before and after a folder opens), the tree's column header, and a name on
# every control. Exits 77 (a skip) with a message where pyatspi, the AT-SPI bus launcher or
# dbus-run-session is missing. Nothing waits without a limit: every process and every call into
# AT-SPI runs under a time limit.
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
INCOMPLETE = "完全には読めなかったフォルダ"
SEPARATOR = "、"
# Containers that a screen reader passes through and that need no name of their own.
UNNAMED_ROLES = {"split pane", "menu bar", "popup menu", "separator"}


class TimedOut(Exception):
    pass


def on_alarm(signum, frame):
    raise TimedOut()


def within(seconds, call, *args):
    """call(*args), or TimedOut after `seconds`."""
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(seconds)
    try:
        return call(*args)
    finally:
        signal.alarm(0)


def make_tree(base):
    root = os.path.join(base, "r")
    for folder, size in [("big/one", 300000), ("big/two", 100000), ("alpha/beta", 50000),
                         ("small", 5000), ("locked/inner", 1000)]:
        os.makedirs(os.path.join(root, folder))
        with open(os.path.join(root, folder, "f"), "wb") as f:
            f.write(b"\0" * size)
    os.chmod(os.path.join(root, "locked"), 0)
    return root


def outer(program):
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: pyatspi is not installed (Debian package python3-pyatspi)")
        return SKIP
    if not any(os.access(p, os.X_OK) for p in LAUNCHERS):
        print("SKIP: the AT-SPI bus launcher is not installed (Debian package at-spi2-core)")
        return SKIP
    if shutil.which("dbus-run-session") is None:
        print("SKIP: dbus-run-session is not installed (Debian package dbus-daemon)")
        return SKIP
    base = tempfile.mkdtemp(prefix="tamrisk-a11y-")
    try:
        root = make_tree(base)
        home = os.path.join(base, "home")
        config = os.path.join(home, ".config", "KOVELT Soft")
        os.makedirs(config)
        with open(os.path.join(config, "Tamrisk.conf"), "w") as f:
            f.write("[WinPos]\nLeft=0\nTop=0\nWidth=1000\nHeight=700\nSplitterPos=400\n"
                    "[Option]\nTreemap=1\n")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        try:
            return subprocess.run(["dbus-run-session", "--", sys.executable, __file__, "--on-bus",
                                   program, root], env=env, timeout=100).returncode
        except subprocess.TimeoutExpired:
            print("FAIL: the run on its private bus did not end within 100 s")
            return 1
    finally:
        os.chmod(os.path.join(base, "r", "locked"), 0o755)
        shutil.rmtree(base, ignore_errors=True)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=5)


def on_bus(program, root):
    launcher = next(p for p in LAUNCHERS if os.access(p, os.X_OK))
    bus = subprocess.Popen([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    command = [program, root]
    if os.geteuid() == 0:
        # Root reads every folder; without these capabilities "locked" is unreadable for real.
        caps = "-dac_override,-dac_read_search"
        command = ["setpriv", "--inh-caps=" + caps, "--bounding-set=" + caps, "--"] + command
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    app = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        return check_window(app)
    except TimedOut:
        print("FAIL: AT-SPI did not answer in time")
        return 1
    finally:
        stop(app)
        stop(bus)


class Node:
    """What the checks read of one accessible object, read once."""

    def __init__(self, acc, depth):
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        self.count = acc.childCount
        self.depth = depth
        self.acc = acc


def read(acc, depth=0, out=None, limit=300):
    """The subtree of `acc` in pre-order, each node read once, at most `limit` nodes."""
    out = [] if out is None else out
    if acc is None or len(out) >= limit:
        return out
    node = Node(acc, depth)
    out.append(node)
    if node.role != "popup menu":
        for i in range(node.count):
            read(acc.getChildAtIndex(i), depth + 1, out, limit)
    return out


def children(acc):
    return [Node(acc.getChildAtIndex(i), 0) for i in range(acc.childCount)]


def find_application(pyatspi, deadline):
    while time.time() < deadline:
        desktop = within(10, pyatspi.Registry.getDesktop, 0)
        for i in range(within(10, lambda: desktop.childCount)):
            a = within(10, desktop.getChildAtIndex, i)
            if a is not None and "tamrisk" in (a.name or "").lower():
                return a
        time.sleep(0.3)
    return None


def first(nodes, role):
    return next((n for n in nodes if n.role == role), None)


def check_window(app):
    import pyatspi

    deadline = time.time() + 40
    application = find_application(pyatspi, deadline)
    if application is None:
        print("FAIL: the program did not show up on the AT-SPI bus within 40 s")
        return 1
    problems = []

    def rows_once_scanned(expected):
        # The scan ends on its own: the tree then lists the root and its four sub-folders.
        while time.time() < deadline:
            nodes = within(20, read, application)
            tree = first(nodes, "tree")
            if tree is not None and within(10, lambda: tree.acc.childCount) - 1 == expected:
                return nodes
            time.sleep(0.3)
        return None

    nodes = rows_once_scanned(5)
    if nodes is None:
        print("FAIL: the tree did not list the scanned root and its folders within 40 s")
        return 1
    check_rows(nodes, problems, "after the scan")

    # Every control names itself; containers a reader passes through need not.
    for n in nodes:
        if n.role not in UNNAMED_ROLES and not n.name.strip():
            problems.append("a %s without a name (depth %d)" % (n.role, n.depth))

    # A folder opened from the keyboard: the graph follows the tree, row for row.
    if shutil.which("xdotool"):
        for key in ["Home", "Down", "Right"]:
            subprocess.run(["xdotool", "key", key], timeout=5)
            time.sleep(0.3)
        nodes = rows_once_scanned(7)
        if nodes is None:
            problems.append("the tree did not list big's two sub-folders after Right")
        else:
            check_rows(nodes, problems, "after a folder opened")
    else:
        print("note: xdotool is missing; the graph is checked after the scan only")

    for p in problems:
        print("FAIL: " + p)
    return 1 if problems else 0


def pyatspi_state(state):
    import pyatspi

    return pyatspi.stateToString(state)


def check_rows(nodes, problems, when):
    tree = first(nodes, "tree")
    graph = next((n for n in nodes if n.role == "list" and n.count > 0 and
                  within(10, lambda: n.acc.getChildAtIndex(0).getRoleName()) == "list item" and
                  "Bytes" in within(10, lambda: n.acc.getChildAtIndex(0).name or "")), None)
    cells = within(20, children, tree.acc)
    header, rows = cells[0], cells[1:]
    if header.role != "table column header" or header.name in ("", "1"):
        problems.append("%s: the tree's column header reads %r (%s)" % (when, header.name,
                                                                         header.role))
    figures = re.compile(r"^[0-9][0-9,]* Bytes%s[0-9]+\.[0-9]%%" % SEPARATOR)
    for row in rows:
        if not figures.match(row.description):
            problems.append("%s: row %r reads %r beside its name, not its size and share" %
                            (when, row.name, row.description))
        if (INCOMPLETE in row.description) != (row.name == "locked"):
            problems.append("%s: row %r reads %r: the state of a folder read in part" %
                            (when, row.name, row.description))
    # As an item view's tree reads them: which rows have sub-folders and which are open.
    opened = {"r"} | ({"big"} if len(rows) > 5 else set())
    for row in rows:
        states = within(10, lambda: {pyatspi_state(s) for s in row.acc.getState().getStates()})
        name = os.path.basename(row.name)
        if ("expandable" in states) != (name in {"r", "big", "alpha"}):
            problems.append("%s: row %r is %sexpandable" % (when, name,
                                                           "" if "expandable" in states else "not "))
        if ("expanded" in states) != (name in opened):
            problems.append("%s: row %r is %sexpanded" % (when, name,
                                                         "" if "expanded" in states else "not "))
    if rows and not rows[0].description.endswith("100.0%"):
        problems.append("%s: the root reads %r, not 100.0%%" % (when, rows[0].description))
    if graph is None:
        problems.append("%s: no share graph as a list of folder lines" % when)
        return
    if not graph.name.strip():
        problems.append("%s: the share graph has no name" % when)
    lines = within(20, children, graph.acc)
    if len(lines) != len(rows):
        problems.append("%s: the graph has %d lines, the tree %d rows" % (when, len(lines),
                                                                           len(rows)))
    for row, line in zip(rows, lines):
        expected = row.name + SEPARATOR + row.description
        if line.role != "list item" or line.name != expected:
            problems.append("%s: the graph's line reads %r (%s) beside the row %r" %
                            (when, line.name, line.role, expected))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--on-bus":
        sys.exit(on_bus(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 2:
        print("usage: accessible_window.py PROGRAM")
        sys.exit(2)
    sys.exit(outer(sys.argv[1]))

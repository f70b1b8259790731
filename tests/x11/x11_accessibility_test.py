#!/usr/bin/python3
"""What assistive technologies are told of the demonstration window and of the designer: the
real tessaview-demo on the xcb platform under its own Xvfb, read through a real AT-SPI client
(pyatspi) on a session bus of its own, and its tree of roles and names compared with what a
screen reader should announce.

usage: x11_accessibility_test.py TESSAVIEW_DEMO [unittest arguments]

Run it under dbus-run-session, which gives the suite its own session bus; the accessibility bus
and its registry are started on it on demand. It skips (exit status 77) where Xvfb, pyatspi or
dbus-run-session is missing and it is not run by CI; under CI=true a missing tool is a failure.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

DEMO = None
SKIP = 77
TIMEOUT = 20

# The window suite's own helpers: a child that dies with the suite, and a process stopped in time.
from x11_window_test import die_with_parent, stop  # noqa: E402

try:
    import pyatspi  # noqa: E402
except ImportError:
    pyatspi = None


class XServer:
    def __init__(self):
        self.process = None
        self.display = None

    def start(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as display:
            number = display.readline().strip()
        self.display = ":" + number.decode()


SERVER = XServer()


def node_text(node):
    return "%s %r" % (node.getRoleName(), node.name)


def tree_of(node, depth, limit=12):
    """The roles and names from node down, `depth` levels, at most `limit` children each."""
    lines = [node_text(node)]
    if depth > 0:
        for index in range(min(node.childCount, limit)):
            child = node.getChildAtIndex(index)
            if child is not None:
                lines += ["  " + line for line in tree_of(child, depth - 1, limit)]
    return lines


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


class Program:
    """tessaview-demo with accessibility on, found among the bus's applications."""

    def __init__(self, arguments, cwd):
        environment = dict(os.environ, DISPLAY=SERVER.display, QT_QPA_PLATFORM="xcb",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                           TZ="UTC", LANG="C.UTF-8")
        self.process = subprocess.Popen([DEMO, *arguments], env=environment, cwd=cwd,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=die_with_parent)

    def application(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                application = desktop.getChildAtIndex(index)
                if (application is not None and application.name == "tessaview-demo"
                        and application.childCount > 0):
                    return application
            time.sleep(0.2)
        raise AssertionError("tessaview-demo never came on the accessibility bus")

    def stop(self):
        stop(self.process)


class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tessaview-a11y-")
        for name in ("alpha", "beta"):
            os.mkdir(os.path.join(self.folder, name))
        self.program = None

    def tearDown(self):
        if self.program is not None:
            self.program.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_the_form_is_a_frame_of_named_controls_and_the_list_a_table_of_files(self):
        self.program = Program([], self.folder)
        application = self.program.application()
        form = find(application, "frame", "Form1")
        self.assertIsNotNone(form, "\n".join(tree_of(application, 2)))
        self.assertEqual([node_text(form.getChildAtIndex(i)) for i in range(form.childCount)],
                         ["tree 'Dir1'", "panel 'Tessaview1'"])

        # Dir1: its folders by name, from the root down to the current folder and beneath it.
        folders = form.getChildAtIndex(0)
        names = [folders.getChildAtIndex(i).name for i in range(folders.childCount)]
        self.assertEqual(names[0], "Folder")  # the column's caption, not "1"
        self.assertEqual(folders.getChildAtIndex(0).getRoleName(), "table column header")
        self.assertEqual(names[-2:], ["alpha", "beta"])
        self.assertEqual(names[1], "/")

        # The list: a table under the columns' captions, a cell a text, the folder described.
        files = form.getChildAtIndex(1).getChildAtIndex(0)
        self.assertEqual(node_text(files), "table 'Files'")
        table = files.queryTable()
        self.assertEqual(table.nColumns, 5)
        self.assertEqual([table.getColumnHeader(i).name for i in range(5)],
                         ["ファイル名", "拡張子", "サイズ", "日付", "属性"])
        self.assertGreaterEqual(table.nRows, 1)
        demo_folder = os.path.dirname(os.path.realpath(DEMO))
        self.assertEqual(files.description, demo_folder)
        listed = sorted(name for name in os.listdir(demo_folder)
                        if name.endswith((".exe", ".txt")))
        shown = sorted(table.getAccessibleAt(row, 0).name for row in range(table.nRows))
        self.assertEqual(shown, listed)
        size = table.getAccessibleAt(0, 2)
        self.assertEqual(size.getRoleName(), "table cell")
        path = os.path.join(demo_folder, table.getAccessibleAt(0, 0).name)
        self.assertEqual(size.name, str(os.path.getsize(path)))

        # The selection: the first row, told as selected.
        table.addRowSelection(0)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and not table.isRowSelected(0):
            time.sleep(0.1)
        self.assertTrue(table.isRowSelected(0))

    def test_the_designers_property_sheet_is_a_named_table_of_properties(self):
        self.program = Program(["--design"], self.folder)
        application = self.program.application()
        sheet = find(application, "table", "Properties")
        self.assertIsNotNone(sheet, "\n".join(tree_of(application, 4)))
        table = sheet.queryTable()
        self.assertEqual([table.getColumnHeader(i).name for i in range(2)], ["Property", "Value"])
        properties = [table.getAccessibleAt(row, 0).name for row in range(table.nRows)]
        for name in ("BackColor", "Font", "Path", "Pattern"):
            self.assertIn(name, properties)


def main():
    global DEMO
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DEMO = os.path.abspath(sys.argv[1])
    missing = [tool for tool, present in (("Xvfb", shutil.which("Xvfb")),
                                          ("python3-pyatspi", pyatspi),
                                          ("a session bus", os.environ.get(
                                              "DBUS_SESSION_BUS_ADDRESS")))
               if not present]
    if missing:
        message = "not installed or not running: " + ", ".join(missing)
        if os.environ.get("CI") == "true":
            sys.exit("x11_accessibility_test: " + message)
        print("x11_accessibility_test: skipped, " + message)
        sys.exit(SKIP)
    SERVER.start()
    try:
        program = unittest.main(argv=[sys.argv[0], *sys.argv[2:]], exit=False)
    finally:
        stop(SERVER.process)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The demonstration window under a real X server, end to end: the real tessaview-demo on the xcb
platform, driven through real X input (xdotool) at the form's design coordinates, checked
through its --trace file and through screenshots of the window.

usage: x11_window_test.py TESSAVIEW_DEMO FORM1_JSON SCREENSHOT_FOLDER [unittest arguments]

The suite starts its own Xvfb on a free display (-displayfd) and a window manager, and stops them
and every program it started by their process ids at the end, whatever happens. It skips (exit
status 77) only where no X server is installed and it is not run by CI; under CI=true a missing
tool is a failure, and so is a window that does not come up (a broken xcb deployment).

After each case a screenshot of the window is kept in SCREENSHOT_FOLDER, named after the case.

Sections: tools and the X session; the form's layout; the program; the cases.
"""

import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

DEMO = None  # the built tessaview-demo, set by main()
FORM = None  # the form's layout, from form1.json, set by main()
SCREENSHOTS = None  # where each case's screenshot goes, set by main()

NOBODY = 65534
IS_ROOT = os.geteuid() == 0
# Root reads every folder, so under root the program runs as nobody.
AS_NOBODY = IS_ROOT and shutil.which("setpriv") is not None
SKIP = 77
TIMEOUT = 20  # seconds to wait for any one thing the program does
DOUBLE_CLICK_SECONDS = 0.6  # longer than the toolkit's double-click interval
TOOLS = {"Xvfb": "xvfb", "openbox": "openbox", "xdotool": "xdotool", "xprop": "x11-utils",
         "import": "imagemagick"}


# --------------------------------------------------------------------------------------------
# tools and the X session

def die_with_parent():
    """In a child before exec: killed when the suite ends, however it ends."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XSession:
    """An Xvfb of its own on a free display, with a window manager."""

    def __init__(self):
        self.server = None
        self.window_manager = None
        self.display = None
        self.log = tempfile.TemporaryFile()

    def start(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log, preexec_fn=die_with_parent)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise RuntimeError("Xvfb did not start:\n" + self.log_text())
        self.display = ":" + number.strip().decode()
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.environment(), stdout=self.log,
            stderr=self.log, preexec_fn=die_with_parent)
        # The window manager is up once it names its check window on the root window.
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.window_manager.poll() is not None:
                raise RuntimeError("the window manager ended:\n" + self.log_text())
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                   env=self.environment(), capture_output=True)
            if b"window id" in check.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("the window manager did not start:\n" + self.log_text())

    def stop(self):
        stop(self.window_manager)
        stop(self.server)
        self.log.close()

    def environment(self, **extra):
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display,
                       "LANG": "C.UTF-8", "TZ": "UTC"}
        environment.update(extra)
        return environment

    def log_text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def xdotool(self, *arguments):
        completed = subprocess.run(["xdotool", *map(str, arguments)], env=self.environment(),
                                   capture_output=True, timeout=TIMEOUT)
        if completed.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (" ".join(map(str, arguments)),
                                                           completed.stderr.decode()))
        return completed.stdout.decode()


SESSION = None


def setUpModule():
    global SESSION
    SESSION = XSession()
    SESSION.start()


def tearDownModule():
    if SESSION is not None:
        SESSION.stop()


# --------------------------------------------------------------------------------------------
# the form's layout, in pixels of the window (15 twips a pixel at 96 dots per inch)

TWIPS_PER_PIXEL = 15
HIMETRIC_PER_INCH = 2540
DOTS_PER_INCH = 96
# The list's design column widths, in hundredths of a millimetre: name, extension, size, date,
# attributes.
COLUMN_WIDTHS_HIMETRIC = (2646, 794, 1323, 1323, 794)
BORDER = 2  # pixels inside a control's design rectangle before its content


class Rect:
    def __init__(self, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height

    @classmethod
    def from_twips(cls, place):
        return cls(*(round(place[key] / TWIPS_PER_PIXEL)
                     for key in ("left", "top", "width", "height")))


class FormLayout:
    def __init__(self, path):
        with open(path, encoding="utf-8") as file:
            form = json.load(file)
        self.width = round(form["client"]["width"] / TWIPS_PER_PIXEL)
        self.height = round(form["client"]["height"] / TWIPS_PER_PIXEL)
        controls = {control["name"]: control for control in form["controls"]}
        self.dir1 = Rect.from_twips(controls["Dir1"])
        self.list = Rect.from_twips(controls["Tessaview1"])

    def column_centre(self, column):
        """x of the middle of column (1 to 5) of the list's header."""
        widths = [width * DOTS_PER_INCH / HIMETRIC_PER_INCH for width in COLUMN_WIDTHS_HIMETRIC]
        return round(self.list.left + BORDER + sum(widths[:column - 1]) + widths[column - 1] / 2)


# --------------------------------------------------------------------------------------------
# the program

def unescape(field):
    """A trace field's text: \\t, \\n, \\\\ and \\xNN undone (bytes that are not UTF-8 as
    surrogate escapes)."""
    out = bytearray()
    i = 0
    while i < len(field):
        if field[i] != 0x5C:
            out.append(field[i])
            i += 1
        elif field[i + 1:i + 2] == b"x":
            out.append(int(field[i + 2:i + 4], 16))
            i += 4
        else:
            out += {b"t": b"\t", b"n": b"\n", b"\\": b"\\"}[field[i + 1:i + 2]]
            i += 2
    return out.decode("utf-8", errors="surrogateescape")


class Demo:
    """One run of the program from a copy beside the fixture files (as nobody under root)."""

    def __init__(self, folder, trace, home, arguments=(), **environment):
        self.folder = folder
        self.trace = trace
        self.read = 0  # trace lines taken by the cases so far
        prefix = []
        if AS_NOBODY:
            prefix = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [*prefix, os.path.join(folder, "tessaview-demo"), "--trace", trace, *arguments],
            cwd=folder,
            env=SESSION.environment(QT_QPA_PLATFORM="xcb", HOME=home, XDG_RUNTIME_DIR=home,
                                    **environment),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.stderr,
            # A change of user clears the parent-death signal: such a program ends with the X
            # server instead.
            preexec_fn=None if AS_NOBODY else die_with_parent)
        try:
            self.window = self.find_window("Form1")
        except BaseException:
            self.stop()
            raise

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def find_window(self, title):
        """A shown window of the program whose title is title."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("tessaview-demo ended with status %d before its window showed:"
                                     "\n%s" % (self.process.returncode, self.stderr_text()))
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                env=SESSION.environment(), capture_output=True)
            for window in found.stdout.decode().split():
                named = subprocess.run(["xdotool", "getwindowname", window],
                                       env=SESSION.environment(), capture_output=True)
                if named.stdout.decode().rstrip("\n") == title:
                    return window
            time.sleep(0.05)
        raise AssertionError("no window %r came up:\n%s" % (title, self.stderr_text()))

    def window_exists(self, window):
        return subprocess.run(["xdotool", "getwindowname", window], env=SESSION.environment(),
                              capture_output=True).returncode == 0

    def stop(self):
        stop(self.process)
        self.stderr.close()

    # --- the trace

    def lines(self):
        with open(self.trace, "rb") as file:
            return [[unescape(field) for field in line.split(b"\t")]
                    for line in file.read().split(b"\n")[:-1]]

    def next_line(self, kind, where=lambda line: True):
        """The first line of kind after those taken so far that where accepts; earlier lines of
        other kinds are passed over."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            lines = self.lines()
            for index in range(self.read, len(lines)):
                if lines[index][0] == kind and where(lines[index]):
                    self.read = index + 1
                    return lines[index]
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError("no %s line came; the trace:\n%s\nstderr:\n%s" % (
            kind, "\n".join("\t".join(line) for line in self.lines()), self.stderr_text()))

    def next_listing(self):
        line = self.next_line("listing")
        return {"folder": line[2], "pattern": line[3], "names": line[5:5 + int(line[4])]}

    def next_refresh(self, names):
        """The first refresh line (a listing the watch made) that lists exactly names."""
        line = self.next_line("refresh", lambda line: sorted(line[5:5 + int(line[4])]) ==
                              sorted(names))
        return {"folder": line[2], "pattern": line[3], "names": line[5:5 + int(line[4])]}

    def next_selection(self, where=lambda selection: True):
        def parse(line):
            return {"current": line[2], "selected": line[4:4 + int(line[3])]}
        return parse(self.next_line("selection", lambda line: where(parse(line))))

    # --- input and output

    def xdotool(self, *arguments):
        return SESSION.xdotool(*arguments)

    def click(self, x, y, *, repeat=1, modifiers=()):
        self.xdotool("mousemove", "--window", self.window, x, y)
        for key in modifiers:
            self.xdotool("keydown", key)
        try:
            self.xdotool("click", "--repeat", repeat, "--delay", 80, 1)
        finally:
            for key in reversed(modifiers):
                self.xdotool("keyup", key)

    def key(self, *keys):
        self.xdotool("key", "--delay", 50, *keys)

    def geometry(self):
        values = dict(line.split("=") for line in
                      self.xdotool("getwindowgeometry", "--shell", self.window).split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def pixels(self):
        """The window's pixels: (width, height, RGB bytes)."""
        width, height = self.geometry()
        data = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                              env=SESSION.environment(), capture_output=True, check=True,
                              timeout=TIMEOUT).stdout
        return width, height, data

    def screenshot(self, name):
        path = os.path.join(SCREENSHOTS, name + ".png")
        subprocess.run(["import", "-window", self.window, path], env=SESSION.environment(),
                       check=True, timeout=TIMEOUT)
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              check=True).stdout.split()
        return tuple(map(int, size))


def highlight_band(pixels, x, top, bottom):
    """(first y, height) of the first run of selection-coloured pixels down column x."""
    width, _, data = pixels
    start = None
    for y in range(top, bottom):
        r, g, b = data[(y * width + x) * 3:(y * width + x) * 3 + 3]
        blue = b > r + 60
        if blue and start is None:
            start = y
        elif not blue and start is not None:
            return start, y - start
    raise AssertionError("no selected row between y %d and %d at x %d" % (top, bottom, x))


# --------------------------------------------------------------------------------------------
# the cases
#
#   /tmp/tessaview-x11-XXXX/   the program's folder, and the folder it starts in
#     tessaview-demo           a copy of the program
#     a.exe 1000 B, b.txt 9 B, c.exe 100 B, d.txt 20 B, notes.dat
#     alpha/                   x.exe, y.txt, z.dat
#     locked/                  mode 000: cannot be read (as nobody, when the suite runs as root)

SIZES = {"a.exe": 1000, "b.txt": 9, "c.exe": 100, "d.txt": 20}


class FixtureCase(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tessaview-x11-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        os.chmod(self.root, 0o755)
        shutil.copy2(DEMO, os.path.join(self.root, "tessaview-demo"))
        for name, size in SIZES.items():
            self.make_file(name, size)
        self.make_file("notes.dat", 5)
        for name in ("x.exe", "y.txt", "z.dat"):
            self.make_file(os.path.join("alpha", name), 1)
        self.make_file(os.path.join("locked", "hidden.txt"), 1)
        os.chmod(os.path.join(self.root, "locked"), 0)
        self.addCleanup(os.chmod, os.path.join(self.root, "locked"), 0o755)

        self.home = tempfile.mkdtemp(prefix="tessaview-x11-home-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        os.chmod(self.home, 0o700)
        if AS_NOBODY:
            os.chown(self.home, NOBODY, NOBODY)
        self.trace = os.path.join(self.home, "trace")
        with open(self.trace, "wb"):
            pass
        if AS_NOBODY:
            os.chown(self.trace, NOBODY, NOBODY)

    def make_file(self, relative, size):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), mode=0o755, exist_ok=True)
        with open(path, "wb") as file:
            file.write(b"x" * size)
        os.chmod(path, 0o644)


class DeploymentTest(FixtureCase):
    def test_a_missing_xcb_plugin_fails_rather_than_skips(self):
        # A qt.conf beside the program points its plugins at an empty folder.
        plugins = os.path.join(self.root, "no-plugins")
        os.mkdir(plugins, 0o755)
        with open(os.path.join(self.root, "qt.conf"), "w", encoding="utf-8") as conf:
            conf.write("[Paths]\nPlugins = %s\n" % plugins)
        with self.assertRaisesRegex(AssertionError, r"ended with status[^\n]*\n(.|\n)*\"xcb\""):
            Demo(self.root, self.trace, self.home).stop()


class WindowCase(FixtureCase):
    def setUp(self):
        super().setUp()

        self.demo = Demo(self.root, self.trace, self.home)
        self.addCleanup(self.demo.stop)
        self.listing = self.demo.next_listing()  # the start-up listing

    # --- the layout of what the window shows

    def dir1_entry(self, index, current_folder=None):
        """(x, y) of Dir1's entry index (0 is "/"), measured from the current folder's entry,
        which is shown selected: the entries of the path from the root down, then the
        subfolders. Dir1 starts on the program's folder."""
        current_folder = current_folder or self.demo.folder
        current = len(current_folder.strip("/").split("/"))  # "/" is entry 0
        dir1 = FORM.dir1
        top, height = highlight_band(self.demo.pixels(), dir1.left + BORDER + 1,
                                     dir1.top + BORDER, dir1.top + dir1.height - BORDER)
        return dir1.left + dir1.width // 2, top + (index - current) * height + height // 2

    def list_rows(self):
        """(y of the first row's top, row height): the list is given the focus by a click below
        its rows, Home selects the first row, and the selected row is measured."""
        box = FORM.list
        self.demo.click(box.left + box.width // 2, box.top + box.height - 10)
        self.demo.key("Home")
        first = self.listing["names"][0]
        self.demo.next_selection(lambda selection: selection["selected"] == [first])
        return highlight_band(self.demo.pixels(), box.left + BORDER + 1, box.top + BORDER,
                              box.top + box.height - BORDER)

    def row_centre(self, rows, index):
        top, height = rows
        return FORM.list.left + 40, top + index * height + height // 2

    def keep_screenshot(self, expected_size=None):
        size = self.demo.screenshot(self.id().split(".")[-1])
        self.assertEqual(size, expected_size or (FORM.width, FORM.height))

    # --- start-up and listing

    def test_start_up_lists_the_program_folder(self):
        self.assertEqual(self.listing["folder"], self.root)
        self.assertEqual(self.listing["pattern"], "*.exe;*.txt")
        self.assertEqual(sorted(self.listing["names"]), sorted(SIZES))
        self.assertEqual(self.demo.geometry(), (FORM.width, FORM.height))
        self.keep_screenshot()

    def test_double_click_on_a_folder_in_dir1_lists_its_exe_and_txt_files(self):
        x, y = self.dir1_entry(len(self.root.strip("/").split("/")) + 1)  # alpha
        self.demo.click(x, y, repeat=2)
        alpha = os.path.join(self.root, "alpha")
        self.assertEqual(self.demo.next_line("change")[1:], ["Dir1", alpha])
        listing = self.demo.next_listing()
        self.assertEqual((listing["folder"], listing["pattern"]), (alpha, "*.exe;*.txt"))
        self.assertEqual(sorted(listing["names"]), ["x.exe", "y.txt"])
        self.keep_screenshot()

    # --- the list

    def test_size_header_click_sorts_by_value_and_a_second_click_reverses(self):
        rows = self.list_rows()
        x, y = FORM.column_centre(3), (FORM.list.top + BORDER + rows[0]) // 2
        by_size = sorted(SIZES, key=SIZES.get)
        self.demo.click(x, y)
        self.assertEqual(self.demo.next_line("sort")[2:], ["Size", "ascending", "4", *by_size])
        time.sleep(DOUBLE_CLICK_SECONDS)  # a second click, not a double-click
        self.demo.click(x, y)
        self.assertEqual(self.demo.next_line("sort")[2:],
                         ["Size", "descending", "4", *reversed(by_size)])
        self.keep_screenshot()

    def test_f5_lists_the_folder_again_and_writes_a_refresh_line(self):
        # Two names drawn with escapes: a byte that is not UTF-8, and a newline.
        for name in (b"\xff.txt", b"line\nbreak.txt"):
            path = os.path.join(os.fsencode(self.root), name)
            with open(path, "wb") as file:
                file.write(b"x")
            os.chmod(path, 0o644)
        box = FORM.list
        self.demo.click(box.left + box.width // 2, box.top + box.height - 10)
        self.demo.key("F5")
        names = sorted(SIZES) + ["\udcff.txt", "line\nbreak.txt"]
        refreshed = self.demo.next_refresh(names)
        self.assertEqual(refreshed["folder"], self.root)
        self.assertEqual(refreshed["pattern"], "*.exe;*.txt")
        self.keep_screenshot()

    def test_arrow_keys_and_type_ahead_move_the_selection(self):
        self.list_rows()  # the first row selected
        names = self.listing["names"]
        self.demo.key("Down")
        self.assertEqual(self.demo.next_selection()["selected"], [names[1]])
        self.demo.key("End")
        self.assertEqual(self.demo.next_selection()["selected"], [names[-1]])
        self.demo.key("Up")
        self.assertEqual(self.demo.next_selection()["selected"], [names[-2]])
        # Type-ahead: the next row whose name starts with the letters typed.
        target = next(name for name in names[:-2] if name[0] not in (names[-2][0]))
        self.demo.key(target[0])
        selection = self.demo.next_selection()
        self.assertEqual((selection["current"], selection["selected"]), (target, [target]))
        self.keep_screenshot()

    def test_ctrl_and_shift_clicks_select_several_rows(self):
        rows = self.list_rows()
        names = self.listing["names"]
        self.demo.click(*self.row_centre(rows, 2), modifiers=["shift"])
        self.assertEqual(self.demo.next_selection()["selected"], names[0:3])
        self.demo.click(*self.row_centre(rows, 1), modifiers=["ctrl"])
        self.assertEqual(self.demo.next_selection()["selected"], [names[0], names[2]])
        self.demo.click(*self.row_centre(rows, 3), modifiers=["ctrl"])
        self.assertEqual(self.demo.next_selection()["selected"], [names[0], names[2], names[3]])
        self.keep_screenshot()

    def visible_windows(self):
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.demo.process.pid)],
            env=SESSION.environment(), capture_output=True)
        return set(found.stdout.decode().split())

    def tooltip_after_hovering(self, x, y, shown_before):
        """The window of a tooltip that comes up while the mouse rests at (x, y), None if none
        comes within twice the toolkit's wake-up delay."""
        self.demo.xdotool("mousemove", "--window", self.demo.window, x - 3, y)
        self.demo.xdotool("mousemove", "--window", self.demo.window, x, y)
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            new = self.visible_windows() - shown_before
            if new:
                return new.pop()
            time.sleep(0.05)
        return None

    def test_resting_the_mouse_on_a_cut_off_name_shows_it_whole_in_a_tooltip(self):
        long_name = "a-name-far-too-long-for-the-name-column.txt"
        self.make_file(long_name, 7)
        rows = self.list_rows()
        self.demo.key("F5")  # lists the new file, the last in the list's order
        self.demo.key("End")
        self.assertEqual(self.demo.next_selection()["selected"], [long_name])
        windows = self.visible_windows()
        self.assertIsNone(self.tooltip_after_hovering(*self.row_centre(rows, 0), windows),
                          "a name that fits gave a tooltip")
        tooltip = self.tooltip_after_hovering(*self.row_centre(rows, 4), windows)
        self.assertIsNotNone(tooltip, "no tooltip came up over a cut-off name")
        values = dict(line.split("=") for line in
                      self.demo.xdotool("getwindowgeometry", "--shell", tooltip).split())
        name_column = COLUMN_WIDTHS_HIMETRIC[0] * DOTS_PER_INCH / HIMETRIC_PER_INCH
        self.assertGreater(int(values["WIDTH"]), name_column)  # the whole name, wider than its cell
        # The tooltip is a window of its own: the screen shows it over the form.
        subprocess.run(["import", "-window", "root", os.path.join(
            SCREENSHOTS, self.id().split(".")[-1] + "-screen.png")], env=SESSION.environment(),
            check=True, timeout=TIMEOUT)
        self.keep_screenshot()

    # --- errors

    @unittest.skipUnless(not IS_ROOT or AS_NOBODY,
                         "a folder that cannot be read needs an unprivileged user (setpriv)")
    def test_a_folder_that_cannot_be_read_shows_the_error_box_and_the_program_goes_on(self):
        depth = len(self.root.strip("/").split("/"))
        x, y = self.dir1_entry(depth + 2)  # locked
        self.demo.click(x, y, repeat=2)
        self.assertEqual(self.demo.next_line("change")[1:],
                         ["Dir1", os.path.join(self.root, "locked")])
        self.assertEqual(self.demo.next_line("error")[1], "70")
        box = self.demo.find_window("tessaview-demo")
        # The run time reports the error on stderr as the box words it.
        self.assertIn("Run-time error 70: Permission denied", self.demo.stderr_text())
        shot = subprocess.run(["import", "-window", box, os.path.join(
            SCREENSHOTS, self.id().split(".")[-1] + "-box.png")], env=SESSION.environment())
        self.assertEqual(shot.returncode, 0)
        self.demo.xdotool("windowactivate", "--sync", box)
        self.demo.key("Return")
        deadline = time.monotonic() + TIMEOUT
        while self.demo.window_exists(box) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(self.demo.window_exists(box), "Return did not dismiss the error box")
        # The program goes on: the program's folder, entry depth, lists again.
        x, y = self.dir1_entry(depth, os.path.join(self.root, "locked"))
        self.demo.click(x, y, repeat=2)
        self.assertEqual(self.demo.next_line("change")[1:], ["Dir1", self.root])
        listing = self.demo.next_listing()
        self.assertEqual((listing["folder"], sorted(listing["names"])), (self.root, sorted(SIZES)))
        self.keep_screenshot()

    # --- the window

    def test_resizing_the_window_moves_nothing(self):
        self.demo.xdotool("mousemove", "--window", self.demo.window, FORM.width - 2,
                          FORM.height - 2)
        before = self.demo.pixels()
        self.keep_screenshot()
        self.demo.xdotool("windowsize", "--sync", self.demo.window, 800, 600)
        deadline = time.monotonic() + TIMEOUT
        while self.demo.geometry() != (800, 600) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.demo.geometry(), (800, 600))
        time.sleep(0.3)  # the repaint after the resize
        after = self.demo.pixels()
        self.demo.screenshot(self.id().split(".")[-1] + "-resized")
        width, height = FORM.width, FORM.height
        differing = sum(
            before[2][y * width * 3:(y + 1) * width * 3]
            != after[2][y * 800 * 3:y * 800 * 3 + width * 3] for y in range(height))
        self.assertEqual(differing, 0, "%d rows of the form's area changed" % differing)

    def test_closing_the_window_ends_the_program_with_status_0(self):
        self.keep_screenshot()
        self.demo.xdotool("windowactivate", "--sync", self.demo.window)
        self.demo.key("alt+F4")
        self.assertEqual(self.demo.process.wait(timeout=TIMEOUT), 0, self.demo.stderr_text())


class SlowFolderTest(FixtureCase):
    """A folder on a file system that answers each look-up after 20 ms, opened from Dir1: the
    window stays live while it lists. Needs root, /dev/fuse and tessaview-slow-fs
    (TESSAVIEW_SLOW_FS)."""

    FILES = 5000

    def setUp(self):
        program = os.environ.get("TESSAVIEW_SLOW_FS")
        if not program or not os.path.exists(program):
            self.skipTest("tessaview-slow-fs was not built")
        if not IS_ROOT or not os.path.exists("/dev/fuse"):
            self.skipTest("mounting the slow file system needs root and /dev/fuse")
        super().setUp()
        self.source = tempfile.mkdtemp(prefix="tessaview-x11-slow-source-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.source, ignore_errors=True)
        for number in range(self.FILES):
            with open(os.path.join(self.source, "slow-%04d.txt" % number), "wb"):
                pass
        os.chmod(self.source, 0o755)
        self.slow = os.path.join(self.root, "slow")
        os.mkdir(self.slow, 0o755)
        self.server = subprocess.Popen([program, "--delay-ms=20", self.source, self.slow, "-f",
                                        "-o", "allow_other"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        self.addCleanup(self.unmount)
        deadline = time.monotonic() + TIMEOUT
        while not os.path.ismount(self.slow):
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.skipTest("tessaview-slow-fs could not mount here")
            time.sleep(0.05)
        # The kernel asks for a name it has not seen one request at a time: the names are seen
        # once undelayed, as a share in use has them.
        self.server.send_signal(signal.SIGUSR1)
        for name in os.listdir(self.slow):
            os.stat(os.path.join(self.slow, name))
        self.server.send_signal(signal.SIGUSR2)
        self.demo = Demo(self.root, self.trace, self.home)
        self.addCleanup(self.demo.stop)
        self.listing = self.demo.next_listing()

    def unmount(self):
        subprocess.run(["umount", "-l", self.slow], stderr=subprocess.DEVNULL, check=False)
        stop(self.server)

    def open_slow_folder(self):
        depth = len(self.root.strip("/").split("/"))
        dir1 = FORM.dir1
        top, height = highlight_band(self.demo.pixels(), dir1.left + BORDER + 1,
                                     dir1.top + BORDER, dir1.top + dir1.height - BORDER)
        # Dir1's entries below the program's folder: alpha, locked, slow.
        self.demo.click(dir1.left + dir1.width // 2, top + 3 * height + height // 2, repeat=2)
        self.assertEqual(self.demo.next_line("change")[1:], ["Dir1", self.slow])
        self.started = time.monotonic()

    def list_area(self, pixels):
        width, _, data = pixels
        box = FORM.list
        return [data[(y * width + box.left) * 3:(y * width + box.left + box.width) * 3]
                for y in range(box.top, box.top + box.height)]

    def test_esc_stops_the_listing_with_error_18_and_the_rows_before(self):
        before = self.list_area(self.demo.pixels())
        self.open_slow_folder()
        time.sleep(0.5)
        self.demo.key("Escape")
        error = self.demo.next_line("error")
        self.assertEqual(error[1], "18")
        self.assertLess(time.monotonic() - self.started, 4, "the listing ran to its end")
        self.assertIn("Run-time error 18: User interrupt occurred", self.demo.stderr_text())
        box = self.demo.find_window("tessaview-demo")
        self.demo.xdotool("windowactivate", "--sync", box)
        self.demo.key("Return")
        deadline = time.monotonic() + TIMEOUT
        while self.demo.window_exists(box) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)  # the repaint once the box has gone
        self.assertEqual(self.list_area(self.demo.pixels()), before,
                         "the list does not show the rows it had before")
        self.assertFalse(any(line[0] == "listing" for line in self.demo.lines()[self.demo.read:]))
        self.keep_screenshot()

    def test_a_resize_is_painted_and_a_close_ends_the_program_while_it_lists(self):
        self.open_slow_folder()
        time.sleep(0.5)
        self.demo.xdotool("windowsize", "--sync", self.demo.window, 800, 600)
        resized = time.monotonic()
        # The new area is painted in the form's background, as the corner of the old one is.
        corner = None
        painted = False
        while time.monotonic() - resized < 2 and not painted:
            width, height, data = self.demo.pixels()
            if (width, height) != (800, 600):
                continue
            corner = data[((FORM.height - 3) * width + 2) * 3:((FORM.height - 3) * width + 3) * 3]
            far = data[((height - 3) * width + width - 3) * 3:((height - 3) * width + width - 2) * 3]
            painted = far == corner
        self.assertTrue(painted, "the resized window was not painted within 2 s")
        print("resize painted %.2f s after it, during the listing" % (time.monotonic() - resized),
              file=sys.stderr)
        self.assertFalse(any(line[0] == "listing" for line in self.demo.lines()[self.demo.read:]),
                         "the listing ended before the resize was checked")
        self.demo.screenshot(self.id().split(".")[-1])
        self.demo.xdotool("windowactivate", "--sync", self.demo.window)
        self.demo.key("alt+F4")
        closed = time.monotonic()
        self.assertEqual(self.demo.process.wait(timeout=TIMEOUT), 0, self.demo.stderr_text())
        took = time.monotonic() - closed
        print("the program ended %.2f s after the close request" % took, file=sys.stderr)
        self.assertLess(took, 1.5, "the program took too long to close")

    def keep_screenshot(self):
        self.demo.screenshot(self.id().split(".")[-1])


class WatchTest(FixtureCase):
    def test_with_watch_the_list_follows_files_created_removed_and_renamed(self):
        demo = Demo(self.root, self.trace, self.home, arguments=["--watch"])
        self.addCleanup(demo.stop)
        self.assertEqual(sorted(demo.next_listing()["names"]), sorted(SIZES))
        names = set(SIZES)
        self.make_file("e.txt", 3)
        names.add("e.txt")
        self.assertEqual(demo.next_refresh(names)["folder"], self.root)
        os.remove(os.path.join(self.root, "b.txt"))
        names.remove("b.txt")
        demo.next_refresh(names)
        os.rename(os.path.join(self.root, "c.exe"), os.path.join(self.root, "f.exe"))
        names = (names - {"c.exe"}) | {"f.exe"}
        demo.next_refresh(names)
        size = demo.screenshot(self.id().split(".")[-1])
        self.assertEqual(size, (FORM.width, FORM.height))


def main():
    global DEMO, FORM, SCREENSHOTS
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    DEMO = os.path.abspath(sys.argv.pop(1))
    FORM = FormLayout(sys.argv.pop(1))
    SCREENSHOTS = os.path.abspath(sys.argv.pop(1))
    os.makedirs(SCREENSHOTS, exist_ok=True)
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if missing:
        message = "x11_window_test: not installed: %s (scripts/setup installs them)" % " ".join(
            missing)
        if os.environ.get("CI") == "true":
            sys.exit(message + "; CI must run this suite")
        print(message + "; skipped", file=sys.stderr)
        sys.exit(SKIP)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()

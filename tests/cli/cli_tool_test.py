#!/usr/bin/python3
"""tessaview-list as a program: its options, its exit status, what a failed write does, and that a
run lists the folder once.

usage: cli_tool_test.py TESSAVIEW_LIST [unittest arguments]
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None  # set by main()
BASE_TIME = 1000000000  # 2001/09/09 01:46:40 UTC


def run(*arguments, stdout=subprocess.PIPE, prefix=(), environment=(), **keywords):
    return subprocess.run([*prefix, TOOL, *arguments], stdout=stdout, stderr=subprocess.PIPE,
                          env={**os.environ, "TZ": "UTC", **dict(environment)}, timeout=60,
                          **keywords)


def names(output):
    """The names of a --tsv listing, in list order."""
    return [line.split(b"\t")[0] for line in output.splitlines()]


class FolderCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tessaview-cli-")
        self.addCleanup(shutil.rmtree, self.folder)
        # Form files and traces go beside the listed folder, not into it.
        self.aside = tempfile.mkdtemp(prefix="tessaview-cli-aside-")
        self.addCleanup(shutil.rmtree, self.aside)

    def make_file(self, name, size=0, mtime=BASE_TIME):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(b"x" * size)
        os.utime(path, (mtime, mtime))
        return path

    def make_form(self, name, controls):
        path = os.path.join(self.aside, name)
        document = {"name": "Form1", "caption": "Form1",
                    "client": {"left": 0, "top": 0, "width": 4800, "height": 3600},
                    "controls": controls}
        with open(path, "w", encoding="utf-8") as file:
            json.dump(document, file)
        return path


class OptionsTest(FolderCase):
    def test_help_goes_to_standard_output_with_status_0(self):
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                completed = run(option)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertTrue(completed.stdout.startswith(b"usage: tessaview-list "))
                self.assertIn(b"--pattern=P", completed.stdout)
                self.assertEqual(completed.stderr, b"")

    def test_version(self):
        completed = run("--version")
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertRegex(completed.stdout, rb"^tessaview-list \d+\.\d+(\.\d+)*\n$")

    def test_a_value_joined_by_an_equals_sign_works_as_a_separate_one(self):
        self.make_file("a.txt")
        self.make_file("b.exe")
        self.make_file("c.dat", size=5)
        self.make_file("d.dat", size=1)
        separate = run("--pattern", "*.dat", "--click", "3", "--tsv", self.folder)
        joined = run("--pattern=*.dat", "--click=3", "--tsv", self.folder)
        self.assertEqual(separate.returncode, 0, separate.stderr)
        self.assertEqual(names(separate.stdout), [b"d.dat", b"c.dat"])
        self.assertEqual(joined.stdout, separate.stdout)

    def test_wrong_usage_is_status_2_with_a_complaint_on_standard_error(self):
        cases = [
            ("no folder", ["--tsv"], b"expected a FOLDER"),
            ("two folders", [self.folder, self.folder], b"expected one FOLDER"),
            ("unknown option", ["--bogus", self.folder], b"unknown option --bogus"),
            ("missing value", [self.folder, "--pattern"], b"--pattern needs a value"),
            ("column out of range", ["--click=6", self.folder], b"column from 1 to 5"),
            ("value to an option without one", ["--tsv=1", self.folder], b"--tsv takes no value"),
            ("value to --help", ["--help=x", self.folder], b"--help takes no value"),
            ("ambiguous abbreviation", ["--t", self.folder], b"--t is ambiguous"),
        ]
        for name, arguments, complaint in cases:
            with self.subTest(name):
                completed = run(*arguments)
                self.assertEqual(completed.returncode, 2)
                self.assertEqual(completed.stdout, b"")
                self.assertIn(complaint, completed.stderr)
                self.assertIn(b"--help", completed.stderr)


class ThreadSettingTest(FolderCase):
    """TESSAVIEW_LIST_THREADS changes which threads look the files up, never the rows."""

    def test_every_accepted_setting_gives_the_same_rows(self):
        for index in range(40):
            self.make_file("f%02d.txt" % index, size=index, mtime=BASE_TIME + index)
        default = run("--tsv", "--tag", self.folder)
        self.assertEqual((default.returncode, default.stderr), (0, b""))
        self.assertEqual(len(names(default.stdout)), 40)
        for threads in ("", "0", "1", "2", "8", "64", "008"):
            with self.subTest(threads=threads):
                completed = run("--tsv", "--tag", self.folder,
                                environment={"TESSAVIEW_LIST_THREADS": threads})
                self.assertEqual((completed.returncode, completed.stderr), (0, b""))
                self.assertEqual(completed.stdout, default.stdout)

    def test_any_other_setting_is_wrong_usage(self):
        for threads in ("65", "100000000000000000000000", "-1", "8x", " 8", "eight"):
            with self.subTest(threads=threads):
                completed = run("--tsv", self.folder, environment={"TESSAVIEW_LIST_THREADS": threads})
                self.assertEqual(completed.returncode, 2)
                self.assertEqual(completed.stdout, b"")
                self.assertIn(b"TESSAVIEW_LIST_THREADS takes a number of threads from 0 to 64",
                              completed.stderr)


class WriteErrorTest(FolderCase):
    def setUp(self):
        super().setUp()
        for index in range(3):
            self.make_file("file%d.txt" % index)

    def assert_write_error(self, completed, number=rb"\d+", cause=rb".+"):
        self.assertEqual(completed.returncode, 1)
        self.assertRegex(completed.stderr, rb"^tessaview-list: error " + number +
                         rb": .*standard output \(" + cause + rb"\)\n$")

    def test_a_full_device_is_an_error(self):
        cases = [("table", [self.folder]), ("tsv", ["--tsv", self.folder]), ("help", ["--help"]),
                 ("version", ["--version"])]
        for name, arguments in cases:
            with self.subTest(name), open("/dev/full", "wb") as full:
                self.assert_write_error(run(*arguments, stdout=full), rb"61",
                                        rb"No space left on device")

    def test_a_closed_standard_output_is_an_error(self):
        for arguments in ([self.folder], ["--tsv", self.folder]):
            with self.subTest(arguments=arguments):
                completed = subprocess.run(
                    ["sh", "-c", 'exec "$0" "$@" >&-', TOOL, *arguments],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
                self.assert_write_error(completed)

    def test_a_listing_error_still_prints_the_rows_first(self):
        completed = run("--click=3", "--save-form", os.path.join(self.folder, "none", "f.json"),
                        "--tsv", self.folder)
        self.assertEqual(completed.returncode, 1)
        self.assertEqual(len(names(completed.stdout)), 3)
        self.assertRegex(completed.stderr, rb"^tessaview-list: error \d+: ")


class CauseTest(FolderCase):
    def test_an_error_of_the_system_shows_its_cause(self):
        loop = os.path.join(self.folder, "loop")
        os.symlink("loop", loop)
        completed = run(loop)
        self.assertEqual(completed.returncode, 1)
        self.assertRegex(completed.stderr, rb"^tessaview-list: error 75: Path/File access error: "
                         rb".*/loop \(Too many levels of symbolic links\)\n$")


class OneListingTest(FolderCase):
    """Path and Pattern are applied together: the folder is read once, with the pattern asked for."""

    def test_a_file_outside_the_pattern_plays_no_part(self):
        self.make_file("a.txt")
        # A date beyond year 9999: whatever a listing makes of it, a listing of "*.txt" never
        # looks at it.
        self.make_file("far.dat", mtime=253402300800 + 86400)
        completed = run("--pattern=*.txt", "--tsv", self.folder)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        self.assertEqual(names(completed.stdout), [b"a.txt"])

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_the_folder_is_opened_as_often_whatever_gives_the_pattern(self):
        self.make_file("a.txt")
        self.make_file("b.exe")
        saved = self.make_form("saved.json", [
            {"name": "Tessaview1", "class": "Velmont.Tessaview", "left": 0, "top": 0,
             "width": 4800, "height": 3600,
             "properties": [{"name": "Pattern", "type": "text", "value": "*.exe"}]}])

        def folder_opens(*arguments):
            trace = os.path.join(self.aside, "trace")
            # The leak checker of a sanitizer build cannot run under strace.
            sanitizer = os.environ.get("ASAN_OPTIONS", "")
            completed = run("--tsv", *arguments, self.folder,
                            prefix=("strace", "-f", "-qq", "-e", "trace=open,openat",
                                    "-o", trace),
                            environment={"ASAN_OPTIONS": sanitizer + ":detect_leaks=0"})
            self.assertEqual(completed.returncode, 0, completed.stderr)
            with open(trace, "rb") as file:
                opened = re.findall(rb'open(?:at)?\([^"]*"' + re.escape(self.folder.encode())
                                    + rb'/?"', file.read())
            os.unlink(trace)
            return len(opened), sorted(names(completed.stdout))

        default_opens, default_rows = folder_opens()
        self.assertGreaterEqual(default_opens, 1)
        self.assertEqual(default_rows, [b"a.txt", b"b.exe"])
        cases = [("pattern", ["--pattern=*.txt"], [b"a.txt"]),
                 ("form", ["--form", saved], [b"b.exe"]),
                 ("form and pattern", ["--form", saved, "--pattern", "*.txt"], [b"a.txt"])]
        for name, arguments, rows in cases:
            with self.subTest(name):
                self.assertEqual(folder_opens(*arguments), (default_opens, rows))


class FormClassTest(FolderCase):
    def test_a_form_without_a_control_of_this_class_is_refused(self):
        self.make_file("a.txt")
        other = self.make_form("other.json", [
            {"name": "Dir1", "class": "DirectoryListBox", "left": 0, "top": 0, "width": 2000,
             "height": 2000, "properties": [{"name": "Pattern", "type": "text",
                                             "value": "*.exe"}]}])
        completed = run("--form", other, "--tsv", self.folder)
        self.assertEqual(completed.returncode, 1)
        self.assertEqual(completed.stdout, b"")
        self.assertRegex(completed.stderr,
                         rb'^tessaview-list: error 13: .*control "Dir1" in .* is of class '
                         rb'"DirectoryListBox"')

    def test_names_from_a_form_cannot_steer_the_terminal_through_the_error(self):
        # A control named and classed with an escape sequence, a C1 control sequence
        # introducer and a right-to-left override: the message shows them escaped.
        form = self.make_form("evil.json", [
            {"name": "N\u001b[31m", "class": "E\u001b]0;title\u0007\u009b2J\u202e",
             "left": 0, "top": 0, "width": 2000, "height": 2000, "properties": []}])
        completed = run("--form", form, self.folder)
        self.assertEqual(completed.returncode, 1)
        for raw in (b"\x1b", b"\x07", "\u009b".encode(), "\u202e".encode()):
            self.assertNotIn(raw, completed.stderr)
        self.assertIn(b'control "N\\x1b[31m"', completed.stderr)
        self.assertIn(b'class "E\\x1b]0;title\\x07\\u009b2J\\u202e"', completed.stderr)

    def test_the_control_of_this_class_is_found_among_others(self):
        self.make_file("a.txt")
        self.make_file("b.exe")
        form = self.make_form("form.json", [
            {"name": "Dir1", "class": "DirectoryListBox", "left": 0, "top": 0, "width": 2000,
             "height": 2000, "properties": []},
            {"name": "Tessaview1", "class": "velmont.tessaview", "left": 0, "top": 0,
             "width": 2000, "height": 2000,
             "properties": [{"name": "Pattern", "type": "text", "value": "*.exe"}]}])
        completed = run("--form", form, "--tsv", self.folder)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertEqual(names(completed.stdout), [b"b.exe"])


class SavedFormTest(FolderCase):
    def test_a_saved_form_keeps_the_size_the_form_gave_the_control(self):
        # The tool gives the control no size of its own: the extents and bounds go back as read.
        self.make_file("a.txt")
        form = self.make_form("form.json", [
            {"name": "Tessaview1", "class": "Velmont.Tessaview", "left": 2400, "top": 360,
             "width": 3015, "height": 2400,
             "properties": [{"name": "_extentx", "type": "int32", "value": 5318},
                            {"name": "_extenty", "type": "int32", "value": 4233}]}])
        saved = os.path.join(self.aside, "saved.json")
        completed = run("--form", form, "--pattern", "*.txt", "--save-form", saved, "--tsv",
                        self.folder)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        with open(saved, encoding="utf-8") as file:
            control = json.load(file)["controls"][0]
        self.assertEqual([control[edge] for edge in ("left", "top", "width", "height")],
                         [2400, 360, 3015, 2400])
        self.assertEqual(control["properties"][:2],
                         [{"name": "_extentx", "type": "int32", "value": 5318},
                          {"name": "_extenty", "type": "int32", "value": 4233}])

    def saved_control(self, *arguments):
        saved = os.path.join(self.aside, "saved.json")
        completed = run(*arguments, "--save-form", saved, "--tsv", self.folder)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        with open(saved, encoding="utf-8") as file:
            return json.load(file)["controls"][0]

    def test_the_saved_extents_agree_with_the_place_the_control_is_saved_at(self):
        # A new control at its design size; extents that no host can read give way to the bounds.
        unreadable = self.make_form("unreadable.json", [
            {"name": "Tessaview1", "class": "Velmont.Tessaview", "left": 0, "top": 0,
             "width": 3015, "height": 2400,
             "properties": [{"name": "_extentx", "type": "text", "value": "wide"},
                            {"name": "Colour", "type": "text", "value": "kept"}]}])
        cases = [("new", [], [0, 0, 4800, 3600], 8467, 6350),
                 ("unreadable", ["--form", unreadable], [0, 0, 3015, 2400], 5318, 4233)]
        for name, arguments, bounds, width, height in cases:
            with self.subTest(name):
                control = self.saved_control(*arguments)
                self.assertEqual([control[edge] for edge in ("left", "top", "width", "height")],
                                 bounds)
                self.assertEqual(control["properties"][:2],
                                 [{"name": "_extentx", "type": "int32", "value": width},
                                  {"name": "_extenty", "type": "int32", "value": height}])

def main():
    global TOOL
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()

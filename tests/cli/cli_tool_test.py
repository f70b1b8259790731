#!/usr/bin/python3
"""tessaview-list as a program: its options, its exit status, what a failed write does, and that a
run lists the folder once.

usage: cli_tool_test.py TESSAVIEW_LIST [unittest arguments]
"""

import datetime
import json
import os
import re
import shutil
import signal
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
                for variable in (b"TESSAVIEW_LIST_THREADS", b"TZ"):
                    self.assertRegex(completed.stdout, rb"\n  " + variable + rb"\b")
                self.assertEqual(completed.stderr, b"")

    def test_version(self):
        completed = run("--version")
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertRegex(completed.stdout, rb"^tessaview-list \d+\.\d+(\.\d+)*\n")
        self.assertRegex(completed.stdout, rb"\nLicence: MIT\b")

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
            ("empty folder", [""], b"FOLDER is empty"),
            ("empty folder among options", ["--tsv", "", "--sort=size"], b"FOLDER is empty"),
            ("unknown sort column", ["--sort=length", self.folder], b"--sort takes name, ext"),
            ("reverse without sort", ["-r", self.folder], b"--reverse needs --sort"),
            ("null without tsv or json", ["-0", self.folder], b"-0 needs --tsv or --json"),
            ("tsv and json", ["--tsv", "--json", self.folder], b"exclude each other"),
        ]
        for name, arguments, complaint in cases:
            with self.subTest(name):
                completed = run(*arguments)
                self.assertEqual(completed.returncode, 2)
                self.assertEqual(completed.stdout, b"")
                self.assertIn(complaint, completed.stderr)
                self.assertIn(b"--help", completed.stderr)


class EarlyErrorTest(FolderCase):
    def test_an_error_before_any_row_prints_nothing(self):
        missing = os.path.join(self.folder, "missing")
        empty_form = self.make_form("empty.json", [])
        cases = [("missing folder", [missing], rb"76"),
                 ("missing folder, tsv", ["--tsv", missing], rb"76"),
                 ("missing folder, json", ["--json", missing], rb"76"),
                 ("a file, not a folder", [self.make_file("plain.txt")], rb"76"),
                 ("form without a control", ["--form", empty_form, self.folder], rb"53")]
        for name, arguments, number in cases:
            with self.subTest(name):
                completed = run(*arguments)
                self.assertEqual(completed.returncode, 1)
                self.assertEqual(completed.stdout, b"")
                self.assertRegex(completed.stderr, rb"^tessaview-list: error " + number + rb": ")

    def test_an_empty_folder_still_prints_the_captions(self):
        completed = run(self.folder)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        self.assertEqual(completed.stdout.decode().split(),
                         ["ファイル名", "拡張子", "サイズ", "日付", "属性"])


class SortTest(FolderCase):
    """--sort orders as a first click on a column not yet sorted, --reverse as a second."""

    def setUp(self):
        super().setUp()
        # Sizes and dates whose texts sort otherwise than their values; names in no order. Equal
        # keys keep the order the list had (names greatest first by code unit: e, c, b, a, D).
        self.make_file("b.txt", size=10, mtime=BASE_TIME + 9)
        self.make_file("D.log", size=9, mtime=BASE_TIME + 100)
        self.make_file("a.zip", size=100, mtime=BASE_TIME - 86400 * 400)
        self.make_file("c.txt", size=9, mtime=BASE_TIME)
        self.make_file("e", size=0, mtime=BASE_TIME + 10)

    def rows(self, *arguments):
        completed = run("--tsv", *arguments, self.folder)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        return names(completed.stdout)

    def test_each_column_ascending_and_reversed(self):
        cases = [("name", 1, [b"a.zip", b"b.txt", b"c.txt", b"D.log", b"e"]),
                 ("ext", 2, [b"e", b"D.log", b"c.txt", b"b.txt", b"a.zip"]),
                 ("size", 3, [b"e", b"c.txt", b"D.log", b"b.txt", b"a.zip"]),
                 ("date", 4, [b"a.zip", b"c.txt", b"b.txt", b"e", b"D.log"]),
                 ("attr", 5, None)]
        for column, number, ascending in cases:
            with self.subTest(column):
                sorted_rows = self.rows("--sort=" + column)
                reversed_rows = self.rows("--sort", column, "--reverse")
                self.assertEqual(self.rows("--sort=" + column, "-r"), reversed_rows)
                # The same as clicking the column once and then twice. The list is sorted by
                # names from the start, where a first click would reverse it: a click on another
                # column goes first there (names are distinct, so what it did does not show).
                before = ["--click=2"] if number == 1 else []
                click = "--click=%d" % number
                self.assertEqual(sorted_rows, self.rows(*before, click))
                self.assertEqual(reversed_rows, self.rows(*before, click, click))
                if ascending is not None:
                    self.assertEqual(sorted_rows, ascending)
                self.assertEqual(sorted(reversed_rows), sorted(sorted_rows))

    def test_clicks_follow_the_sort(self):
        self.assertEqual(self.rows("--sort=size", "--click=3"), self.rows("--sort=size", "-r"))


class JsonTest(FolderCase):
    def parse(self, output, terminator=b"\n"):
        self.assertTrue(output.endswith(terminator))
        return [json.loads(line) for line in output[:-1].split(terminator)]

    def test_each_row_is_an_object_with_every_field(self):
        self.make_file("report.TXT", size=12345678901 // 1000, mtime=BASE_TIME)
        completed = run("--json", self.folder)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        [row] = self.parse(completed.stdout)
        self.assertEqual(row, {"name": "report.TXT", "extension": "txt", "size": 12345678,
                               "date": "2001/09/09 01:46:40",
                               "time": "2001-09-09T01:46:40+00:00", "attributes": row["attributes"],
                               "tag": "37143.07407407"})
        self.assertRegex(row["attributes"], r"^[rhsa]*$")

    def test_the_time_carries_the_zone_offset(self):
        # The last hours of summer time in Berlin, and a local time read twice as clocks go back.
        moments = {"summer": 1635638400 - 3600, "first 02:00": 1635638400,
                   "second 02:00": 1635642000, "winter": 1635645600}
        for name, moment in moments.items():
            self.make_file(name, mtime=moment)
        completed = run("--json", self.folder, environment={"TZ": "Europe/Berlin"})
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        times = {row["name"]: row["time"] for row in self.parse(completed.stdout)}
        self.assertEqual(times["summer"], "2021-10-31T01:00:00+02:00")
        self.assertEqual(times["winter"], "2021-10-31T03:00:00+01:00")
        # The same local time twice: the earlier moment's offset for both.
        self.assertEqual(times["first 02:00"], "2021-10-31T02:00:00+02:00")
        self.assertEqual(times["second 02:00"], "2021-10-31T02:00:00+02:00")
        for name in ("summer", "first 02:00", "winter"):
            self.assertEqual(
                datetime.datetime.fromisoformat(times[name]).timestamp(), moments[name])

    def test_names_keep_their_bytes(self):
        raw = [b"caf\xc3\xa9 \"quoted\" back\\slash", b"line\nbreak\ttab\x1b[31m",
               b"bad\xff\xfe byte", b"\xed\xa0\x80 surrogate", b"emoji \xf0\x9f\x98\x80"]
        for name in raw:
            with open(os.path.join(self.folder.encode(), name), "wb"):
                pass
        for terminator, arguments in ((b"\n", ["--json"]), (b"\0", ["--json", "-0"]),
                                      (b"\0", ["--null", "--json"])):
            with self.subTest(arguments=arguments):
                completed = run(*arguments, self.folder)
                self.assertEqual((completed.returncode, completed.stderr), (0, b""))
                listed = [row["name"].encode("utf-8", "surrogateescape")
                          for row in self.parse(completed.stdout, terminator)]
                self.assertEqual(sorted(listed), sorted(raw))
        self.assertIn(b'"bad\\udcff\\udcfe byte"', run("--json", self.folder).stdout)

    def test_null_ends_tab_separated_rows_too(self):
        self.make_file("a.txt")
        self.make_file("with\nnewline.txt")
        completed = run("--tsv", "-0", "--sort=name", self.folder)
        self.assertEqual((completed.returncode, completed.stderr), (0, b""))
        rows = completed.stdout.split(b"\0")
        self.assertEqual(rows[-1], b"")
        self.assertEqual([row.split(b"\t")[0] for row in rows[:-1]],
                         [b"a.txt", b"with\\nnewline.txt"])
        self.assertNotIn(b"\n", completed.stdout)


def sanitized():
    """Whether the tool was built with a sanitizer, whose shadow memory an address-space limit
    leaves no room for."""
    with open(TOOL, "rb") as file:
        binary = file.read()
    return any(marker in binary for marker in (b"__asan_init", b"__tsan_init", b"__msan_init"))


class OutOfMemoryTest(FolderCase):
    """Whatever step runs out of memory (listing, sorting, printing), the tool ends with error 7
    and status 1, and prints no rows."""

    FILES = 150000

    @unittest.skipIf(shutil.which("prlimit") is None, "prlimit is not installed")
    def test_every_step_ends_with_error_7(self):
        if sanitized():
            self.skipTest("a sanitizer's shadow memory does not fit under an address-space limit")
        for index in range(self.FILES):
            os.close(os.open(os.path.join(self.folder, "file%06d.txt" % index),
                             os.O_CREAT | os.O_WRONLY, 0o644))
        outcomes = set()
        for arguments in ([], ["--tsv"], ["--json"], ["--click=3"], ["--sort=date", "--tsv"],
                          ["--sort=name", "-r"]):
            full = run(*arguments, self.folder)
            self.assertEqual(full.returncode, 0, full.stderr)
            for megabytes in range(40, 400, 30):
                with self.subTest(arguments=arguments, megabytes=megabytes):
                    limited = run(*arguments, self.folder,
                                  prefix=("prlimit", "--as=%d" % (megabytes << 20), "--"))
                    if limited.returncode == 0:
                        self.assertEqual(limited.stdout, full.stdout)
                        outcomes.add("listed")
                        continue
                    self.assertEqual(limited.returncode, 1, limited.stderr)
                    self.assertRegex(limited.stderr, rb"^tessaview-list: error 7: Out of memory")
                    self.assertEqual(limited.stdout, b"")
                    outcomes.add("error 7")
        self.assertEqual(outcomes, {"listed", "error 7"})


class NoProcTest(FolderCase):
    """Where /proc is not mounted the tool still lists a folder it is given."""

    def test_the_tool_runs_without_proc(self):
        if sanitized():
            self.skipTest("a sanitizer's run time reads /proc as the program starts")
        unshare = shutil.which("unshare")
        if unshare is None or subprocess.run([unshare, "-rm", "true"],
                                             capture_output=True).returncode != 0:
            self.skipTest("no mount namespace can be made here")
        self.make_file("a.txt")
        script = 'mount -t tmpfs none /proc && test ! -e /proc/self && exec "$@"'
        for tool in (TOOL, "./" + os.path.basename(TOOL)):
            with self.subTest(tool=tool):
                completed = subprocess.run(
                    [unshare, "-rm", "sh", "-c", script, "sh", tool, "--tsv", self.folder],
                    capture_output=True, timeout=60, cwd=os.path.dirname(TOOL))
                self.assertEqual((completed.returncode, completed.stderr), (0, b""))
                self.assertEqual(names(completed.stdout), [b"a.txt"])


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

    def test_a_pipe_whose_reader_has_gone_ends_the_tool_as_it_ends_other_tools(self):
        def through_gone_reader(*command):
            reader, writer = os.pipe()
            os.close(reader)
            try:
                return subprocess.run(list(command), stdout=writer, stderr=subprocess.PIPE,
                                      timeout=60)
            finally:
                os.close(writer)

        for arguments in ([self.folder], ["--tsv", self.folder], ["--help"]):
            with self.subTest(arguments=arguments):
                # By SIGPIPE, silently, as for other tools.
                completed = through_gone_reader(TOOL, *arguments)
                self.assertEqual(completed.returncode, -signal.SIGPIPE)
                self.assertEqual(completed.stderr, b"")
                # Where SIGPIPE is ignored, a failed write like any other.
                completed = through_gone_reader("sh", "-c", 'trap "" PIPE; exec "$0" "$@"', TOOL,
                                                *arguments)
                self.assert_write_error(completed, rb"75", rb"Broken pipe")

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

    def test_an_entry_of_the_wrong_type_is_named_with_its_control(self):
        form = self.make_form("typed.json", [
            {"name": "Tessaview1", "class": "Velmont.Tessaview", "left": 0, "top": 0,
             "width": 2000, "height": 2000,
             "properties": [{"name": "Enabled", "type": "text", "value": "very"}]}])
        completed = run("--form", form, "--tsv", self.folder)
        self.assertEqual(completed.returncode, 1)
        self.assertEqual(completed.stdout, b"")
        self.assertEqual(completed.stderr,
                         b'tessaview-list: error 13: Type mismatch: control "Tessaview1", '
                         b'entry "Enabled": a text does not read as this entry\'s type\n')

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

#!/usr/bin/env python3
"""tessaview-list.exe under Wine against Wine's own word for a folder: the rows are the files that
Wine's attrib lists without the system flag, each with attrib's read-only, hidden and archive
flags, the size the file has and its local time under the zone the program starts in.

    windows_tool_test.py WINE TESSAVIEW_LIST_EXE
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

WINE, TOOL = sys.argv.pop(1), sys.argv.pop(1)
ZONE = "Europe/Berlin"  # daylight saving: winter and summer files differ by an hour


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*arguments, env=None):
    return subprocess.run([WINE, *arguments], capture_output=True, env=env, timeout=120)


def attrib_lines(pattern):
    """(flag letters, name as printed) for each line of Wine's attrib over a pattern."""
    result = wine("cmd", "/c", "attrib", pattern)
    lines = []
    for line in result.stdout.decode("cp437").splitlines():
        at = line.find("Z:\\")
        if at >= 0:
            lines.append((set(line[:at].replace(" ", "")), line[at:].rstrip("\r")))
    return lines


def attributes_by_attrib(folder):
    """{name: set of flag letters} as Wine's attrib reports the folder's entries. attrib prints
    in the console's code page, so a name that is not ASCII is asked by a pattern of its ASCII
    start, which must match it alone."""
    prefix = windows_path(folder) + "\\"
    printed = {name[len(prefix):]: letters for letters, name in attrib_lines(prefix + "*")}
    flags = {}
    for name in os.listdir(folder):
        if os.path.isdir(os.path.join(folder, name)):
            continue  # attrib lists files only
        if name.isascii():
            flags[name] = printed[name]
            continue
        start = name[:next(i for i, c in enumerate(name) if not c.isascii())]
        matched = attrib_lines(prefix + start + "*")
        assert len(matched) == 1, (name, matched)
        flags[name] = matched[0][0]
    return flags


class WindowsToolTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tessaview-windows-tool-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def make(self, name, size, moment):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(b"x" * size)
        os.utime(path, (moment, moment))
        return path

    def attrib(self, flag, name):
        result = wine("cmd", "/c", "attrib", flag, windows_path(os.path.join(self.folder, name)))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_rows_are_what_attrib_the_sizes_and_the_local_times_say(self):
        winter, summer = 1_610_000_000, 1_625_140_800
        self.make("plain.txt", 3, winter)
        self.make("hidden.txt", 5, summer)
        self.make("system.sys", 7, winter)
        self.make("read-only.txt", 11, summer)
        self.make("both.dat", 13, winter)
        self.make("café 日本.txt", 17, summer)
        self.make("empty", 0, winter)
        os.mkdir(os.path.join(self.folder, "a folder"))
        self.attrib("+h", "hidden.txt")
        self.attrib("+s", "system.sys")
        self.attrib("+r", "read-only.txt")
        self.attrib("+h", "both.dat")
        self.attrib("+r", "both.dat")

        env = dict(os.environ, TZ=ZONE)
        result = wine(TOOL, "--tsv", windows_path(self.folder), env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        # UTF-8 bytes through a pipe, a line feed ending each line.
        self.assertNotIn(b"\r", result.stdout)
        rows = {}
        for line in result.stdout.decode("utf-8").splitlines():
            name, extension, size, date, flags = line.split("\t")
            rows[name] = (int(size), date, flags)

        by_attrib = attributes_by_attrib(self.folder)
        os.environ["TZ"] = ZONE
        time.tzset()
        expected = {}
        for name, letters in by_attrib.items():
            path = os.path.join(self.folder, name)
            if os.path.isdir(path) or "S" in letters:
                continue
            status = os.stat(path)
            flags = ("r" if "R" in letters else " ") + ("h" if "H" in letters else " ") + " " + (
                "a" if "A" in letters else " ")
            expected[name] = (status.st_size, time.strftime("%Y/%m/%d %H:%M:%S",
                                                            time.localtime(status.st_mtime)), flags)
        self.assertEqual(rows, expected)
        # What the fixture set, as attrib read it back.
        self.assertEqual(rows["both.dat"][2][:2], "rh")
        self.assertNotIn("system.sys", rows)
        self.assertEqual(rows["plain.txt"][1], "2021/01/07 07:13:20")
        self.assertEqual(rows["read-only.txt"][1], "2021/07/01 14:00:00")

    def test_a_missing_folder_is_error_76_with_the_systems_text(self):
        result = wine(TOOL, windows_path(os.path.join(self.folder, "missing")))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        message = result.stderr.decode("utf-8", "replace")
        self.assertIn("tessaview-list: error 76: Path not found", message)
        self.assertRegex(message, r"\(.+\)")


if __name__ == "__main__":
    unittest.main()

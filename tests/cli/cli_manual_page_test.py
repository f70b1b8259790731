#!/usr/bin/python3
"""The manual page of tessaview-list against the program: the options and environment variables
--help lists are the ones the page describes, and the page names the program's version.

usage: cli_manual_page_test.py TESSAVIEW_LIST MANUAL_PAGE [unittest arguments]
"""

import re
import shutil
import subprocess
import sys
import unittest

TOOL = None
PAGE = None


def help_text():
    completed = subprocess.run([TOOL, "--help"], capture_output=True, check=True, timeout=60)
    return completed.stdout.decode()


def page_text():
    with open(PAGE, encoding="utf-8") as file:
        return file.read()


def plain(roff):
    """The text of roff source without its font changes and escapes, a line a line."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    text = text.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")
    lines = []
    for line in text.splitlines():
        # The font macros' arguments are the words themselves.
        match = re.match(r"^\.(B|I|BI|IB|BR|RB|IR|RI)\s+(.*)$", line)
        if match:
            line = "".join(quoted or word
                           for quoted, word in re.findall(r'"([^"]*)"|(\S+)', match.group(2)))
        lines.append(line)
    return lines


def section(lines, name):
    """The lines of the page's section NAME."""
    inside, found = False, []
    for line in lines:
        if line.startswith(".SH"):
            inside = line[3:].strip().strip('"') == name
            continue
        if inside:
            found.append(line)
    return found


def tagged_items(lines):
    """The first line after each .TP: the item a paragraph describes."""
    return [lines[i + 1] for i, line in enumerate(lines[:-1]) if line.startswith(".TP")]


def options_in(text):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-z0-9])(?![\w-])", text))


class ManualPageTest(unittest.TestCase):
    def test_the_options_are_those_of_help(self):
        usage = help_text()
        listed = usage.split("\n\n")[1]  # the paragraph of options
        from_help = set()
        for line in listed.splitlines():
            if re.match(r"^  +-", line):
                # An option's line names it first: "  -r, --reverse  ...".
                from_help |= options_in(re.split(r"\s{2,}", line.strip())[0])
        self.assertIn("--json", from_help)
        items = tagged_items(section(plain(page_text()), "OPTIONS"))
        from_page = set()
        for item in items:
            from_page |= options_in(item)
        self.assertEqual(from_page, from_help)

    def test_the_environment_is_that_of_help(self):
        usage = help_text()
        environment = usage.split("Environment:\n")[1].split("\n\n")[0]
        from_help = set(re.findall(r"^  ([A-Z][A-Z0-9_]*)", environment, re.M))
        self.assertIn("TESSAVIEW_LIST_THREADS", from_help)
        from_page = set(tagged_items(section(plain(page_text()), "ENVIRONMENT")))
        self.assertEqual(from_page, from_help)

    def test_the_page_names_the_version(self):
        completed = subprocess.run([TOOL, "--version"], capture_output=True, check=True,
                                   timeout=60)
        version = completed.stdout.split()[1].decode()
        header = [line for line in page_text().splitlines() if line.startswith(".TH")][0]
        self.assertIn('"Tessaview %s"' % version, header)

    @unittest.skipUnless(shutil.which("man"), "man is not installed")
    def test_the_page_formats_without_warnings(self):
        completed = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                    PAGE], capture_output=True, timeout=60,
                                   env={"LC_ALL": "C.UTF-8", "MANROFFSEQ": "",
                                        "PATH": "/usr/bin:/bin"})
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertEqual(completed.stderr, b"")


def main():
    global TOOL, PAGE
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TOOL = sys.argv.pop(1)
    PAGE = sys.argv.pop(1)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()

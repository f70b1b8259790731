#!/usr/bin/python3
"""Hostile folders, end to end: builds folders full of what other programs leave behind and checks
the rows that `tessaview-list --tsv --tag` prints for them.

usage: hostile_folders_test.py TESSAVIEW_LIST [--through-slow-fs TESSAVIEW_SLOW_FS] [unittest arguments]

Sections: the tool and its output; folders; names; entries; permissions; races; times;
attribute bits (file server records, FAT volumes).

Folders are made under /tmp (world-searchable), so that the unprivileged user the permission cases
run as (through setpriv, when the suite runs as root) can reach them. The tool is copied next to
them for the same reason.

Every listing is made three times: as the tool lists by default, with every look-up on the listing
thread alone, and with the look-ups shared among worker threads one file at a time (folders this
small are otherwise looked up on one thread); the three outputs must be the same bytes. A case
whose folder changes while it is listed cannot compare runs, and runs each way on its own.

With --through-slow-fs, the folders are also shown through tessaview-slow-fs (bench/slow_fs.cpp),
which answers each lookup and getattr late and many at once, as a network share does; every
listing is made once more through it and must give the same bytes as the folder read directly.
Only root can mount it for every user; elsewhere, and where mounting is refused, the suite says
why and skips (exit status 77). Cases whose rows come from what such a file system does not pass
on (the immutable flag, a FAT volume's bits) are not compared.
"""

import calendar
import functools
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = None  # the copy of tessaview-list the cases run, set up by main()
NOBODY = 65534
IS_ROOT = os.geteuid() == 0
BASE_TIME = calendar.timegm((2001, 2, 3, 4, 5, 6))  # 2001/02/03 04:05:06 UTC
# TESSAVIEW_LIST_THREADS: as the tool chooses, the listing thread alone, eight threads sharing,
# and as many as a slow file system's listing uses.
DEFAULT_THREADS, ONE_THREAD, SHARED_THREADS, MANY_THREADS = "", "1", "8", "64"
SKIP = 77
# With --through-slow-fs: the folder every case's folders go in, and where it is shown through the
# slow file system (set up by main()).
CASES_ROOT = "/tmp"
SLOW_VIEW = None
SLOW_DELAY_MS = "0.1"


# --------------------------------------------------------------------------------------------
# the tool and its output

def unescape(field):
    """The exact bytes of a --tsv field: \\t, \\n, \\\\ and \\xNN undone."""
    out = bytearray()
    i = 0
    while i < len(field):
        byte = field[i]
        if byte != 0x5C:
            out.append(byte)
            i += 1
            continue
        code = field[i + 1:i + 2]
        if code == b"t":
            out += b"\t"
            i += 2
        elif code == b"n":
            out += b"\n"
            i += 2
        elif code == b"\\":
            out += b"\\"
            i += 2
        elif code == b"x":
            out.append(int(field[i + 2:i + 4], 16))
            i += 4
        else:
            raise AssertionError("unknown escape in %r" % field)
    return bytes(out)


class Row:
    """One printed row: the name as bytes, the other fields as texts."""

    def __init__(self, line):
        fields = line.split(b"\t")
        if len(fields) != 6:
            raise AssertionError("a row of %d fields: %r" % (len(fields), line))
        self.name = unescape(fields[0])
        self.ext, self.size, self.date, self.attr, self.tag = (unescape(f).decode("utf-8", "surrogateescape")
                                                               for f in fields[1:])

    def __repr__(self):
        return "Row(%r, %r, %r, %r, %r, %r)" % (self.name, self.ext, self.size, self.date, self.attr, self.tag)


class Listing:
    def __init__(self, completed):
        self.returncode = completed.returncode
        self.output = (completed.returncode, completed.stdout, completed.stderr)
        self.stderr = completed.stderr.decode("utf-8", "replace")
        lines = completed.stdout.split(b"\n")
        if lines[-1] != b"":
            raise AssertionError("output does not end in a newline: %r" % completed.stdout[-80:])
        self.rows = [Row(line) for line in lines[:-1]]

    def names(self):
        return [row.name for row in self.rows]

    def by_name(self):
        rows = {}
        for row in self.rows:
            if row.name in rows:
                raise AssertionError("%r listed twice" % row.name)
            rows[row.name] = row
        return rows


def run_list(folder, *options, tz="UTC", as_nobody=False, timeout=60, prefix=(), threads=None):
    """Runs the tool on folder with --tsv --tag; as_nobody drops root's privileges first. Without
    threads, once each way the look-ups can be shared, checking that the outputs are the same
    bytes; with threads, once with that TESSAVIEW_LIST_THREADS."""
    if threads is None:
        listings = [run_list(folder, *options, tz=tz, as_nobody=as_nobody, timeout=timeout, prefix=prefix,
                             threads=setting)
                    for setting in (DEFAULT_THREADS, ONE_THREAD, SHARED_THREADS, MANY_THREADS)]
        for setting, listing in zip((ONE_THREAD, SHARED_THREADS, MANY_THREADS), listings[1:]):
            if listing.output != listings[0].output:
                raise AssertionError("TESSAVIEW_LIST_THREADS=%s lists otherwise:\n%r\nthan by default:\n%r"
                                     % (setting, listing.output, listings[0].output))
        slow = slow_view_of(folder)
        # Through the slow file system: as the tool chooses there (many threads from the first
        # file) and on the listing thread alone.
        for setting in (DEFAULT_THREADS, ONE_THREAD) if slow is not None else ():
            listing = run_list(slow, *options, tz=tz, as_nobody=as_nobody, timeout=timeout, prefix=prefix,
                               threads=setting)
            output = listing.output[:2] + (listing.output[2].replace(os.fsencode(slow), os.fsencode(folder)),)
            if output != listings[0].output:
                raise AssertionError("through the slow file system (TESSAVIEW_LIST_THREADS=%r) the folder "
                                     "lists otherwise:\n%r\nthan read directly:\n%r"
                                     % (setting, output, listings[0].output))
        return listings[0]
    command = list(prefix) + [TOOL, "--tsv", "--tag"] + list(options) + ["--", folder]
    if as_nobody and IS_ROOT:
        command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"] + command
    env = dict(os.environ, TZ=tz, LC_ALL="C.UTF-8", TESSAVIEW_LIST_THREADS=threads)
    if prefix:  # the leak checker of a sanitizer build cannot run under a tracer
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                               timeout=timeout, check=False)
    return Listing(completed)


LOCAL_ONLY = False  # set while a case runs whose rows a FUSE file system cannot give


def slow_view_of(folder):
    """Where folder is shown through the slow file system, or None (no mount, or not compared)."""
    if SLOW_VIEW is None or LOCAL_ONLY:
        return None
    folder = os.fsdecode(folder)
    if not folder.startswith(CASES_ROOT + "/"):
        return None
    return SLOW_VIEW + folder[len(CASES_ROOT):]


def local_file_system_only(case):
    """For a case whose rows come from what a FUSE file system does not pass on: it is listed
    directly only."""
    @functools.wraps(case)
    def run(*arguments, **keywords):
        global LOCAL_ONLY
        LOCAL_ONLY = True
        try:
            return case(*arguments, **keywords)
        finally:
            LOCAL_ONLY = False
    return run


def unmount_when_the_suite_ends():
    """In the file system's process before exec: told to end (and so to unmount) when the suite
    ends, however it ends."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class SlowView:
    """CASES_ROOT shown through tessaview-slow-fs at a mount point beside it, for every user."""

    def __init__(self, program):
        self.mount_point = tempfile.mkdtemp(prefix="tessaview-e2e-slow-", dir="/tmp")
        os.chmod(self.mount_point, 0o755)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [program, "--delay-ms=" + SLOW_DELAY_MS, CASES_ROOT, self.mount_point, "-f", "-o",
             "allow_other,default_permissions"], stdout=self.log, stderr=self.log,
            preexec_fn=unmount_when_the_suite_ends)
        deadline = time.monotonic() + 20
        while not os.path.ismount(self.mount_point):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.log.seek(0)
                said = self.log.read().decode(errors="replace").strip()
                self.stop()
                raise RuntimeError("tessaview-slow-fs did not mount (%s)" % (said or "it said nothing"))
            time.sleep(0.05)

    def stop(self):
        subprocess.run(["umount", self.mount_point], stderr=subprocess.DEVNULL, check=False)
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()
        os.rmdir(self.mount_point)
        self.log.close()


def utf16_units(name):
    """The UTF-16 code units the control sees for a name's bytes (invalid bytes as U+DC80 + byte)."""
    text = name.decode("utf-8", "surrogateescape")
    encoded = text.encode("utf-16-le", "surrogatepass")
    return struct.unpack("<%dH" % (len(encoded) // 2), encoded)


def expected_order(names):
    """Greatest first by UTF-16 code units."""
    return sorted(names, key=utf16_units, reverse=True)


def expected_ext(name):
    """What the extension column shows for an ASCII extension: after the last ".", lower case."""
    dot = name.rfind(b".")
    return "" if dot < 0 else name[dot + 1:].decode("utf-8", "surrogateescape").lower()


def serial_key(date_text):
    """The date key of a date text: the day serial with eight decimals, in 20 characters."""
    year, month, day = (int(part) for part in date_text[:10].split("/"))
    hour, minute, second = (int(part) for part in date_text[11:].split(":"))
    days = (calendar.timegm((year, month, day, 0, 0, 0)) - calendar.timegm((1899, 12, 30, 0, 0, 0))) // 86400
    seconds = hour * 3600 + minute * 60 + second
    fraction = (seconds * 10**8 * 2 + 86400) // (86400 * 2)  # to nearest, half up
    if days >= 0:
        text = "%d.%08d" % (days, fraction)
    else:  # before the base day the fraction counts away from zero
        whole, part = divmod(-days * 10**8 + fraction, 10**8)
        text = "-%d.%08d" % (whole, part)
    return text.rjust(20)


def utc_text(seconds):
    return time.strftime("%Y/%m/%d %H:%M:%S", time.gmtime(seconds))


# --------------------------------------------------------------------------------------------
# folders

class FolderCase(unittest.TestCase):
    """A case with a fresh folder under a world-searchable temporary root."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tessaview-e2e-", dir=CASES_ROOT)
        os.chmod(self.root, 0o755)
        self.folder = os.path.join(self.root, "folder")
        os.mkdir(self.folder)
        os.chmod(self.folder, 0o755)

    def tearDown(self):
        for path, folders, _ in os.walk(self.root):
            for name in folders:
                try:
                    os.chmod(os.path.join(path, name), 0o755)
                except OSError:
                    pass
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(os.fsencode(self.folder), name)

    def make_file(self, name, size=0, mtime=BASE_TIME, nanoseconds=0, mode=0o644):
        """A file of size bytes, modified at mtime (seconds since 1970, UTC) plus nanoseconds."""
        path = self.path(name)
        with open(path, "wb") as out:
            out.write(b"x" * size)
        os.chmod(path, mode)
        os.utime(path, ns=(mtime * 10**9 + nanoseconds, mtime * 10**9 + nanoseconds), follow_symlinks=False)
        return path

    def list(self, *options, **keywords):
        return run_list(self.folder, *options, **keywords)

    def assert_clean(self, listing):
        self.assertEqual((listing.returncode, listing.stderr), (0, ""))

    def assert_error(self, listing, number):
        self.assertEqual(listing.returncode, 1, listing.stderr)
        self.assertTrue(listing.stderr.startswith("tessaview-list: error %d: " % number), listing.stderr)
        self.assertEqual(listing.stderr.count("\n"), 1, listing.stderr)

    def assert_row(self, row, size, date, attr, ext=None):
        name = row.name
        self.assertEqual((row.ext, row.size, row.date, row.attr, row.tag),
                         (expected_ext(name) if ext is None else ext, str(size), date, attr, serial_key(date)),
                         name)


# --------------------------------------------------------------------------------------------
# names

class NameTest(FolderCase):
    def check_names(self, names):
        """Each name listed once, greatest first, with its exact bytes, its own size and date."""
        for index, name in enumerate(names):
            self.make_file(name, size=index, mtime=BASE_TIME + 61 * index)
        listing = self.list()
        self.assert_clean(listing)
        self.assertEqual(listing.names(), expected_order(names))
        rows = listing.by_name()
        for index, name in enumerate(names):
            self.assert_row(rows[name], index, utc_text(BASE_TIME + 61 * index),
                            " h  " if name.startswith(b".") else "    ")

    def test_every_byte_a_name_may_hold(self):
        allowed = [bytes([b]) for b in range(1, 256) if b not in (0x2F,)]
        # Alone (except ".") and after a letter, so that each byte also starts and ends a name.
        self.check_names([b for b in allowed if b != b"."] + [b"n" + b for b in allowed])

    def test_hostile_names(self):
        names = [
            b"lone\x80continuation", b"\xbf", b"overlong\xc0\xafslash", b"surrogate\xed\xa0\x80.txt",
            b"above\xf4\x90\x80\x80max", b"truncated\xe3\x81", b"five\xf8\x88\x80\x80\x80bytes", b"latin1-caf\xe9",
            b"line\nbreak", b"tab\there", b"back\\slash", b"\\x41 looks escaped", b"semi;colon", b"star*",
            b"question?", b"-rf", b"--tsv", b"-", "evil\u202etxt.exe".encode(), "caf\u00e9".encode(),
            "cafe\u0301".encode(), b"c", b"C", b"a" * 251 + b".TXT", "\u30ab".encode() * 85, b"trailing.",
            b".profile", b"archive.TAR.gz", b" leading space", b"trailing space ", "\U0001f600.png".encode(),
            b"\x7f\x1b[31mred", b"ends-with-cr\r",
        ]
        self.check_names(names)

    def test_name_and_pattern_metacharacters(self):
        for name in (b"a*b.txt", b"a?b.txt", b"a;b.txt", b"plain.TXT", b"other.md"):
            self.make_file(name)
        listing = self.list("--pattern", " *.txt ; *.none ")
        self.assert_clean(listing)
        self.assertEqual(listing.names(), [b"plain.TXT", b"a?b.txt", b"a;b.txt", b"a*b.txt"])


# --------------------------------------------------------------------------------------------
# entries

class EntryTest(FolderCase):
    """
    folder/
      file.txt          12 bytes
      fifo              a FIFO nobody writes to: opening it would block
      socket            a listening socket
      null              -> /dev/null
      link.txt          -> file.txt
      chain             -> link.txt
      .hidden-link      -> file.txt
      dangling          -> missing
      self              -> self
      loop-a, loop-b    -> each other
      to-folder         -> sub
      sub/              a folder
    """

    def build(self):
        self.make_file(b"file.txt", size=12)
        os.mkfifo(self.path(b"fifo"))
        os.utime(self.path(b"fifo"), (BASE_TIME, BASE_TIME))
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        here = os.getcwd()
        os.chdir(self.folder)  # a socket's path is limited to 108 bytes; bind relative to the folder
        try:
            self.listener.bind("socket")
        finally:
            os.chdir(here)
        self.listener.listen(1)
        os.utime(self.path(b"socket"), (BASE_TIME, BASE_TIME))
        links = {b"null": b"/dev/null", b"link.txt": b"file.txt", b"chain": b"link.txt", b".hidden-link": b"file.txt",
                 b"dangling": b"missing", b"self": b"self", b"loop-a": b"loop-b", b"loop-b": b"loop-a",
                 b"to-folder": b"sub"}
        for name, target in links.items():
            os.symlink(target, self.path(name))
        os.mkdir(self.path(b"sub"))

    def tearDown(self):
        if hasattr(self, "listener"):
            self.listener.close()
        super().tearDown()

    def check_rows(self, listing):
        self.assert_clean(listing)
        self.assertEqual(listing.names(), [b"socket", b"null", b"link.txt", b"file.txt", b"fifo", b"chain",
                                           b".hidden-link"])
        rows = listing.by_name()
        base = utc_text(BASE_TIME)
        null_date = utc_text(os.stat("/dev/null").st_mtime)
        for name, size, date, attr in ((b"socket", 0, base, "    "), (b"null", 0, null_date, "    "),
                                       (b"link.txt", 12, base, "    "), (b"file.txt", 12, base, "    "),
                                       (b"fifo", 0, base, "    "), (b"chain", 12, base, "    "),
                                       (b".hidden-link", 12, base, " h  ")):
            self.assert_row(rows[name], size, date, attr)

    def test_special_entries_listed_without_being_opened(self):
        self.build()
        self.check_rows(self.list(timeout=20))  # an open of the FIFO would never return

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_no_entry_is_opened(self):
        """Nor by a worker thread; and the shared setting does share the look-ups out."""
        self.build()
        trace = os.path.join(self.root, "trace")
        for threads in (ONE_THREAD, SHARED_THREADS):
            with self.subTest(threads=threads):
                listing = self.list(prefix=("strace", "-f", "-qq", "-o", trace, "-e",
                                            "trace=open,openat,openat2,statx", "-e", "signal=none"),
                                    timeout=60, threads=threads)
                self.check_rows(listing)
                with open(trace, "rb") as lines:
                    calls = lines.readlines()
                opened = [line for line in calls
                          if re.match(rb"\d+ +open", line) and os.fsencode(self.folder) + b"/" in line]
                self.assertEqual(opened, [])
                # Look-ups are relative to the open folder; the first call traced is the main thread's.
                main_thread = calls[0].split()[0]
                looked_up_by = {match.group(1) for match in
                                (re.match(rb'(\d+) +statx\(\d+, "[^"/]+"', line) for line in calls) if match}
                if threads == ONE_THREAD:
                    self.assertEqual(looked_up_by, {main_thread})
                else:
                    self.assertNotEqual(looked_up_by - {main_thread}, set())


# --------------------------------------------------------------------------------------------
# permissions

class PermissionTest(FolderCase):
    """Run as an unprivileged user (root ignores permission bits), where noted."""

    def test_read_only_flag_comes_from_the_owner_write_bit(self):
        files = {b"writable": (0o644, "    "), b"read-only": (0o444, "r   "), b"no-access": (0o000, "r   "),
                 b"write-only": (0o200, "    "), b".hidden-read-only": (0o400, "rh  "),
                 b"group-writable": (0o464, "r   ")}
        for name, (mode, _) in files.items():
            self.make_file(name, size=len(name), mode=mode)
        for as_nobody in (False, True):
            with self.subTest(as_nobody=as_nobody):
                listing = self.list(as_nobody=as_nobody)
                self.assert_clean(listing)
                rows = listing.by_name()
                for name, (_, attr) in files.items():
                    self.assert_row(rows[name], len(name), utc_text(BASE_TIME), attr)

    @unittest.skipUnless(IS_ROOT and shutil.which("chattr"), "setting the immutable flag needs root and chattr")
    @local_file_system_only
    def test_immutable_file_is_read_only(self):
        path = self.make_file(b"immutable", size=3)
        if subprocess.run(["chattr", "+i", path], stderr=subprocess.DEVNULL, check=False).returncode != 0:
            self.skipTest("this file system has no immutable flag")
        try:
            listing = self.list()
        finally:
            subprocess.run(["chattr", "-i", path], check=True)
        self.assert_clean(listing)
        self.assert_row(listing.by_name()[b"immutable"], 3, utc_text(BASE_TIME), "r   ")

    def test_folder_that_cannot_be_read(self):
        self.make_file(b"inside.txt")
        for mode in (0o311, 0o000):
            with self.subTest(mode=oct(mode)):
                os.chmod(self.folder, mode)
                listing = self.list(as_nobody=True)
                self.assert_error(listing, 70)
                self.assertNotIn(b"inside.txt", listing.names())

    def test_folder_that_can_be_read_but_not_searched(self):
        # The names can be read, no file's details can: the listing stops at the first look-up,
        # whose row keeps its name and extension only.
        for name in (b"a.txt", b"b.TXT", b"c.md"):
            self.make_file(name)
        os.chmod(self.folder, 0o644)
        listing = self.list(as_nobody=True)
        self.assert_error(listing, 70)
        self.assertEqual([(r.name, r.ext, r.size, r.date, r.attr, r.tag) for r in listing.rows],
                         [(b"c.md", "md", "", "", "", "")])

    def test_refused_look_ups_in_the_middle_of_a_large_folder(self):
        """
        root/
          closed/             searched by nobody but root
          folder/
            f1000 ... f2499
            f1300-link, f1900-link, f2200-link   -> ../closed/file: each look-up is refused
        Large enough for the look-ups to be shared out by default; whichever thread meets a
        refusal first, the first in list order ends the listing.
        """
        closed = os.path.join(self.root, "closed")
        os.mkdir(closed)
        os.chmod(closed, 0o000)
        for i in range(1000, 2500):
            self.make_file(b"f%d" % i, size=i % 10)
        for i in (1300, 1900, 2200):
            os.symlink("../closed/file", self.path(b"f%d-link" % i))
        listing = self.list(as_nobody=True)
        self.assert_error(listing, 70)
        self.assertIn("f2200-link", listing.stderr)
        self.assertEqual(listing.names(), [b"f%d" % i for i in range(2499, 2200, -1)] + [b"f2200-link"])
        self.assertEqual([(r.ext, r.size, r.date, r.attr, r.tag) for r in listing.rows[-1:]], [("", "", "", "", "")])

    def test_folder_behind_a_folder_that_cannot_be_searched(self):
        inner = os.path.join(self.folder, "inner")
        os.mkdir(inner)
        os.chmod(self.folder, 0o644)
        listing = run_list(inner, as_nobody=True)
        self.assert_error(listing, 70)


# --------------------------------------------------------------------------------------------
# races

CHURN_HELPER = r"""
import os, sys
folder, staging = sys.argv[1], sys.argv[2]
n = 0
while True:
    n += 1
    # A file arrives whole (renamed in from a staging folder) and is removed again; a name turns
    # from a file into a folder and back; a link comes and goes.
    staged = os.path.join(staging, "churn-%d" % n)
    with open(staged, "wb") as out:
        out.write(b"x" * (n % 97))
    os.utime(staged, (1000000000, 1000000000))
    os.rename(staged, os.path.join(folder, "churn-%d" % n))
    os.symlink("stable-0", os.path.join(folder, "link-%d" % n))
    swap = os.path.join(folder, "swap-%d" % (n % 7))
    if os.path.isdir(swap):
        staged = os.path.join(staging, "swap")
        with open(staged, "wb") as out:
            out.write(b"swap")
        os.utime(staged, (1000000000, 1000000000))
        os.rmdir(swap)
        os.rename(staged, swap)
    elif os.path.exists(swap):
        os.unlink(swap)
        os.mkdir(swap)
    else:
        os.mkdir(swap)
    if n > 20:
        os.unlink(os.path.join(folder, "churn-%d" % (n - 20)))
        os.unlink(os.path.join(folder, "link-%d" % (n - 20)))
"""


class RaceTest(FolderCase):
    STABLE = 300

    def test_files_come_and_go_during_200_listings(self):
        for i in range(self.STABLE):
            self.make_file(b"stable-%d" % i, size=i, mtime=BASE_TIME + i)
        staging = os.path.join(self.root, "staging")
        os.mkdir(staging)
        helper = subprocess.Popen([sys.executable, "-c", CHURN_HELPER, self.folder, staging])
        try:
            time.sleep(0.2)
            for run in range(200):
                listing = self.list(threads=(ONE_THREAD, SHARED_THREADS)[run % 2])
                self.assert_clean(listing)
                rows = listing.by_name()
                self.assertEqual(listing.names(), expected_order(list(rows)), "run %d" % run)
                for i in range(self.STABLE):
                    self.assert_row(rows[b"stable-%d" % i], i, utc_text(BASE_TIME + i), "    ")
                for name, row in rows.items():
                    if name.startswith(b"churn-"):
                        self.assert_row(row, int(name[6:]) % 97, "2001/09/09 01:46:40", "    ")
                    elif name.startswith(b"link-"):
                        self.assert_row(row, 0, utc_text(BASE_TIME), "    ")
                    elif name.startswith(b"swap-"):
                        # Listed as a file: its row must be the file's, never a folder's.
                        self.assert_row(row, 4, "2001/09/09 01:46:40", "    ", ext="")
                    else:
                        self.assertTrue(name.startswith(b"stable-"), name)
            self.assertIsNone(helper.poll(), "the helper stopped before the listings ended")
        finally:
            helper.kill()
            helper.wait()

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_folder_removed_while_its_names_are_read(self):
        for threads in (ONE_THREAD, SHARED_THREADS):
            with self.subTest(threads=threads):
                listing = self.hold_calls("getdents64", lambda: shutil.rmtree(self.folder), threads)
                self.assert_error(listing, 76)
                self.assertFalse(any(name.startswith(b"f") for name in listing.names()), listing.rows)

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_folder_removed_while_its_rows_are_built(self):
        for threads in (ONE_THREAD, SHARED_THREADS):
            with self.subTest(threads=threads):
                listing = self.hold_calls("statx", lambda: shutil.rmtree(self.folder), threads)
                self.assert_error(listing, 76)
                self.assertFalse(any(name.startswith(b"f") for name in listing.names()), listing.rows)

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_file_replaced_by_a_folder_before_its_row(self):
        def replace():
            os.unlink(self.path(b"f9"))
            os.mkdir(self.path(b"f9"))

        for threads in (ONE_THREAD, SHARED_THREADS):
            with self.subTest(threads=threads):
                listing = self.hold_calls("statx", replace, threads)
                self.assert_clean(listing)
                self.assertEqual(listing.names(), [b"f%d" % i for i in range(8, -1, -1)])

    def hold_calls(self, call, change, threads):
        """Lists a fresh f0..f9, holding `call` on the folder for two seconds (strace's delay
        injection) and making the change in the meantime. On one thread only the first call is
        held, and every look-up comes after it; threads that share the look-ups would make
        theirs meanwhile, so there every call is held."""
        shutil.rmtree(self.folder, ignore_errors=True)
        os.mkdir(self.folder)
        os.chmod(self.folder, 0o755)
        for i in range(10):
            self.make_file(b"f%d" % i, size=i)
        # Calls relative to the open folder match the folder; calls with a full path match the file.
        when = "1" if threads == ONE_THREAD else "1+"
        delay = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", self.folder, "-P", self.path(b"f9").decode(),
                 "-e", "trace=" + call,
                 "-e", "inject=%s:delay_enter=2000000:when=%s" % (call, when)]
        changer = threading.Timer(0.7, change)
        changer.start()
        try:
            return self.list(prefix=delay, threads=threads)
        finally:
            changer.join()


# --------------------------------------------------------------------------------------------
# times

def utc(*fields):
    return calendar.timegm(fields + (0,) * (6 - len(fields)))


# (file name, seconds since 1970 UTC, nanoseconds, time zone, date text)
TIMES = [
    ("moon-landing", utc(1969, 7, 20, 20, 17, 40), 0, "UTC", "1969/07/20 20:17:40"),
    ("half-second-before-1970", -1, 500000000, "UTC", "1969/12/31 23:59:59"),
    ("earliest-32-bit", -2**31, 0, "UTC", "1901/12/13 20:45:52"),
    ("epoch", 0, 0, "UTC", "1970/01/01 00:00:00"),
    ("last-32-bit", 2**31 - 1, 999999999, "UTC", "2038/01/19 03:14:07"),
    ("first-after-32-bit", 2**31, 0, "UTC", "2038/01/19 03:14:08"),
    ("not-a-leap-day", utc(2100, 3, 1), 0, "UTC", "2100/03/01 00:00:00"),
    ("leap-day-2400", utc(2400, 2, 29, 12), 0, "UTC", "2400/02/29 12:00:00"),
    ("last-nanosecond", utc(2020, 2, 29, 23, 59, 59), 999999999, "UTC", "2020/02/29 23:59:59"),
    ("one-nanosecond", utc(2020, 3, 1), 1, "UTC", "2020/03/01 00:00:00"),
    ("epoch-in-tokyo", 0, 0, "JST-9", "1970/01/01 09:00:00"),
    ("before-1970-in-new-york", -1, 0, "America/New_York", "1969/12/31 18:59:59"),
    ("berlin-before-spring", utc(2021, 3, 28, 0, 59, 59), 0, "Europe/Berlin", "2021/03/28 01:59:59"),
    ("berlin-after-spring", utc(2021, 3, 28, 1), 0, "Europe/Berlin", "2021/03/28 03:00:00"),
    ("berlin-autumn-summer-time", utc(2021, 10, 31, 0, 30), 0, "Europe/Berlin", "2021/10/31 02:30:00"),
    ("berlin-autumn-winter-time", utc(2021, 10, 31, 1, 30), 0, "Europe/Berlin", "2021/10/31 02:30:00"),
    ("new-york-before-spring", utc(2021, 3, 14, 6, 59, 59), 0, "America/New_York", "2021/03/14 01:59:59"),
    ("new-york-after-spring", utc(2021, 3, 14, 7), 0, "America/New_York", "2021/03/14 03:00:00"),
    ("new-york-autumn-summer-time", utc(2021, 11, 7, 5, 30), 0, "America/New_York", "2021/11/07 01:30:00"),
    ("new-york-autumn-winter-time", utc(2021, 11, 7, 6, 30), 0, "America/New_York", "2021/11/07 01:30:00"),
]

# Times only some file systems keep (tmpfs keeps 64-bit seconds; ext4 stops at 1901 and 2446).
WIDE_TIMES = [
    ("day-before-base", utc(1899, 12, 29, 6), 0, "UTC", "1899/12/29 06:00:00", "         -1.25000000"),
    ("base-date", utc(1899, 12, 30), 0, "UTC", "1899/12/30 00:00:00", "          0.00000000"),
    ("year-1800", utc(1800, 1, 1, 18), 0, "UTC", "1800/01/01 18:00:00", None),
]


class TimeTest(FolderCase):
    def check_times(self, cases, folder):
        zones = sorted({case[3] for case in cases})
        for zone in zones:
            if "/" in zone and not os.path.exists(os.path.join("/usr/share/zoneinfo", zone)):
                self.skipTest("no time zone data for " + zone)
        for name, seconds, nanoseconds, _, *_ in cases:
            path = os.path.join(folder, name)
            open(path, "wb").close()
            os.utime(path, ns=(seconds * 10**9 + nanoseconds,) * 2)
        for zone in zones:
            with self.subTest(zone=zone):
                listing = run_list(folder, tz=zone)
                self.assert_clean(listing)
                rows = listing.by_name()
                for case in cases:
                    if case[3] == zone:
                        row = rows[case[0].encode()]
                        self.assertEqual((row.date, row.tag), (case[4], serial_key(case[4])), case[0])
                        if len(case) > 5 and case[5] is not None:
                            self.assertEqual(row.tag, case[5], case[0])

    def test_dates_and_keys(self):
        self.check_times(TIMES, self.folder)

    def test_known_keys(self):
        self.make_file(b"noon", mtime=utc(1970, 1, 1, 12))
        self.make_file(b"tokyo", mtime=0)
        rows = self.list(tz="JST-9").by_name()
        self.assertEqual((rows[b"noon"].date, rows[b"noon"].tag), ("1970/01/01 21:00:00", "      25569.87500000"))
        self.assertEqual((rows[b"tokyo"].date, rows[b"tokyo"].tag), ("1970/01/01 09:00:00", "      25569.37500000"))

    def test_dates_before_the_base_day(self):
        if not os.path.isdir("/dev/shm"):
            self.skipTest("no tmpfs at /dev/shm")
        folder = tempfile.mkdtemp(prefix="tessaview-e2e-", dir="/dev/shm")
        try:
            for name, seconds, *_ in WIDE_TIMES:
                path = os.path.join(folder, name)
                open(path, "wb").close()
                os.utime(path, ns=(seconds * 10**9,) * 2)
                if os.stat(path).st_mtime_ns != seconds * 10**9:
                    self.skipTest("the tmpfs here does not keep times before 1901")
            self.check_times(WIDE_TIMES, folder)
        finally:
            shutil.rmtree(folder)


# --------------------------------------------------------------------------------------------
# attribute bits

def dos_record(text, version, attributes, valid=True, cut=0):
    """A file server's attribute record: the text and its NUL, then the binary record (little-endian,
    natural alignment): the version twice, then the version's fields with the attribute bits."""
    sizes = {1: 40, 2: 52, 3: 36, 4: 24, 5: 16}
    blob = bytearray(text + b"\0")
    if len(blob) % 2:
        blob += b"\0"
    blob += struct.pack("<HH", version, version)
    while len(blob) % 4:
        blob += b"\0"
    fields = bytearray(sizes[version])
    if version == 1:
        struct.pack_into("<I", fields, 0, attributes)
    else:
        struct.pack_into("<II", fields, 0, 1 if valid else 0, attributes)
    blob += fields
    return bytes(blob[:len(blob) - cut]) if cut else bytes(blob)


class DosAttributeTest(FolderCase):
    # name, mode, user.DOSATTRIB value or None, flags (None: left out, it is a system file)
    CASES = [
        ("plain", 0o644, None, "    "),
        ("text-archive", 0o644, b"0x20\0", "   a"),
        ("text-without-nul", 0o644, b"0x21", "r  a"),
        ("text-upper-case", 0o644, b"0X22\0", " h a"),
        ("text-overrides-mode", 0o444, b"0x20\0", "   a"),
        (".text-overrides-dot", 0o644, b"0x0\0", "    "),
        ("text-system", 0o644, b"0x4\0", None),
        ("text-malformed", 0o444, b"0xZZ\0", "r   "),
        ("text-empty-hex", 0o644, b"0x\0", "    "),
        ("text-directory-bit-ignored", 0o644, b"0x30\0", "   a"),
        ("v1", 0o644, dos_record(b"0x20", 1, 0x01), "r   "),
        ("v2", 0o644, dos_record(b"0x20", 2, 0x02), " h  "),
        ("v3", 0o644, dos_record(b"0x20", 3, 0x21), "r  a"),
        ("v3-not-valid", 0o644, dos_record(b"0x20", 3, 0x03, valid=False), "   a"),
        ("v4", 0o644, dos_record(b"0x0", 4, 0x23), "rh a"),
        ("v5", 0o644, dos_record(b"", 5, 0x22), " h a"),
        ("v5-system", 0o644, dos_record(b"0x20", 5, 0x24), None),
        ("v1-truncated", 0o644, dos_record(b"0x20", 1, 0x01, cut=1), "    "),
        ("v2-truncated", 0o444, dos_record(b"0x20", 2, 0x02, cut=1), "r   "),
        ("v3-truncated", 0o644, dos_record(b"0x20", 3, 0x21, cut=1), "    "),
        (".v4-truncated", 0o644, dos_record(b"0x0", 4, 0x23, cut=1), " h  "),
        ("v5-truncated", 0o644, dos_record(b"", 5, 0x22, cut=12), "    "),
        ("version-unknown", 0o644, dos_record(b"0x20", 5, 0x22)[:6] + b"\x06\0\x06\0" + bytes(16), "    "),
        ("versions-disagree", 0o644, b"0x20\0\0\x03\0\x04\0" + bytes(36), "    "),
        ("header-only", 0o644, b"0x20\0\0\x03\0", "    "),
        ("oversized", 0o644, b"0x20\0" + bytes(400), "    "),
    ]

    def test_file_server_records(self):
        probe = self.make_file(b"probe")
        try:
            os.setxattr(probe, "user.DOSATTRIB", b"0x0\0")
        except OSError as refusal:
            self.skipTest("no user extended attributes here: %s" % refusal)
        os.unlink(probe)
        for name, mode, record, _ in self.CASES:
            path = self.make_file(name.encode(), size=len(name), mode=0o644)
            if record is not None:
                os.setxattr(path, "user.DOSATTRIB", record)
            os.chmod(path, mode)
        os.symlink("v1", self.path(b"link-to-v1"))
        listing = self.list()
        self.assert_clean(listing)
        rows = listing.by_name()
        for name, _, _, flags in self.CASES:
            with self.subTest(name=name):
                if flags is None:
                    self.assertNotIn(name.encode(), rows)
                else:
                    self.assert_row(rows[name.encode()], len(name), utc_text(BASE_TIME), flags)
        # A link shows its target's bits.
        self.assert_row(rows[b"link-to-v1"], 2, utc_text(BASE_TIME), "r   ", ext="")


class FatVolumeTest(FolderCase):
    """The bits of a FAT volume, read from the file system itself."""

    # name on the volume, mattrib flags, flags shown (None: left out, a system file)
    FILES = [
        ("PLAIN.TXT", ["-a"], "    "),
        ("RO.TXT", ["-a", "+r"], "r   "),
        ("HIDDEN.TXT", ["-a", "+h"], " h  "),
        ("SYSTEM.TXT", ["-a", "+s"], None),
        ("ARCHIVE.TXT", ["+a"], "   a"),
        ("ALL.TXT", ["+r", "+h", "+a"], "rh a"),
        (".DOT", ["-a"], "    "),
    ]

    @local_file_system_only
    def test_fat_attribute_bits(self):
        tools = [shutil.which(tool) for tool in ("mkfs.vfat", "mcopy", "mattrib")]
        if not all(tools):
            self.skipTest("dosfstools and mtools are needed to build a FAT volume")
        if not IS_ROOT:
            self.skipTest("mounting a FAT volume needs root")
        image = os.path.join(self.root, "volume.img")
        with open(image, "wb") as out:
            out.truncate(4 * 1024 * 1024)
        subprocess.run(["mkfs.vfat", image], check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")
        for name, flags, _ in self.FILES:
            source = os.path.join(self.root, "source")
            with open(source, "wb") as out:
                out.write(name.encode())
            subprocess.run(["mcopy", "-i", image, "-m", source, "::" + name], check=True, env=env)
            subprocess.run(["mattrib", "-i", image] + flags + ["::" + name], check=True, env=env)
        mount_point = os.path.join(self.root, "mnt")
        os.mkdir(mount_point)
        mounted = subprocess.run(["mount", "-o", "loop,ro", image, mount_point], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, check=False)
        if mounted.returncode != 0:
            self.skipTest("this machine cannot mount a FAT volume (%s); the bits were set with mtools only"
                          % mounted.stdout.decode(errors="replace").strip().splitlines()[0])
        try:
            listing = run_list(mount_point)
        finally:
            subprocess.run(["umount", mount_point], check=False)
        self.assert_clean(listing)
        rows = {row.name.upper(): row for row in listing.rows}
        for name, _, flags in self.FILES:
            with self.subTest(name=name):
                if flags is None:
                    self.assertNotIn(name.encode(), rows)
                else:
                    row = rows[name.encode()]
                    self.assertEqual((row.size, row.attr), (str(len(name)), flags))


# --------------------------------------------------------------------------------------------

def cannot_mount_slow_fs():
    """Why the slow file system cannot be shown to every user here, or None."""
    if not IS_ROOT:
        return "showing the folders through the slow file system to every user needs root"
    if not os.path.exists("/dev/fuse"):
        return "there is no /dev/fuse"
    return None


def main():
    global TOOL, CASES_ROOT, SLOW_VIEW
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    arguments = sys.argv[2:]
    slow_program = None
    if arguments[:1] == ["--through-slow-fs"]:
        slow_program, arguments = arguments[1], arguments[2:]
        reason = cannot_mount_slow_fs()
        if reason:
            print("hostile_folders_test: %s; skipped" % reason, file=sys.stderr)
            sys.exit(SKIP)
    # A copy the unprivileged user can run, whatever the permissions of the build folder.
    tool_folder = tempfile.mkdtemp(prefix="tessaview-e2e-tool-", dir="/tmp")
    os.chmod(tool_folder, 0o755)
    TOOL = os.path.join(tool_folder, "tessaview-list")
    shutil.copy2(sys.argv[1], TOOL)
    os.chmod(TOOL, 0o755)
    slow_view = None
    try:
        if slow_program:
            CASES_ROOT = tempfile.mkdtemp(prefix="tessaview-e2e-cases-", dir="/tmp")
            os.chmod(CASES_ROOT, 0o755)
            try:
                slow_view = SlowView(slow_program)
            except RuntimeError as refusal:  # a container may forbid mounting even to root
                print("hostile_folders_test: %s; skipped" % refusal, file=sys.stderr)
                sys.exit(SKIP)
            SLOW_VIEW = slow_view.mount_point
        unittest.main(argv=[sys.argv[0]] + arguments, verbosity=2)
    finally:
        if slow_view is not None:
            slow_view.stop()
        if CASES_ROOT != "/tmp":
            shutil.rmtree(CASES_ROOT, ignore_errors=True)
        shutil.rmtree(tool_folder, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Requests over slow storage, end to end: how many requests `tessaview-list` makes of a file
system where every name it resolves is a round trip to a server.

usage: slow_fs_requests_test.py TESSAVIEW_LIST TESSAVIEW_SLOW_FS [unittest arguments]

A folder is shown through tessaview-slow-fs (bench/slow_fs.cpp), which counts the requests it
serves (lookups and getattrs together, as "getattr"; extended attribute reads as "getxattr").
A file of such a folder costs its name's lookup, one getattr and one read of its attribute
record: the name is resolved once, however many things are asked of the file. The listings are
also checked to give the same bytes as the folder read directly. Mounting needs root and
/dev/fuse; elsewhere the suite says why and skips (exit status 77).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None
SLOW_FS = None
SKIP = 77
REQUESTS = "user.tessaview-slow-fs.requests"


def run_list(folder, threads):
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8", TESSAVIEW_LIST_THREADS=threads)
    completed = subprocess.run([TOOL, "--tsv", "--tag", "--", folder], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, timeout=120, check=False)
    if completed.returncode != 0:
        raise AssertionError("tessaview-list %s failed: %r" % (folder, completed.stderr))
    return completed.stdout


class SlowMount:
    """`source` shown through tessaview-slow-fs, without delay (only the counts matter here)."""

    def __init__(self, source):
        self.point = tempfile.mkdtemp(prefix="tessaview-e2e-requests-")
        self.process = subprocess.Popen([SLOW_FS, "--delay-ms=0", source, self.point, "-f"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while not os.path.ismount(self.point):
            if self.process.poll() is not None or time.monotonic() > deadline:
                said = self.stop()
                raise RuntimeError("tessaview-slow-fs did not mount (%s)" % said)
            time.sleep(0.05)

    def requests(self):
        """The counts served so far, by request name."""
        words = os.getxattr(self.point, REQUESTS).decode().split()
        return {name: int(count) for name, count in zip(words[::2], words[1::2])}

    def stop(self):
        subprocess.run(["umount", self.point], stderr=subprocess.DEVNULL, check=False)
        if self.process.poll() is None:
            self.process.terminate()
        _, said = self.process.communicate()
        os.rmdir(self.point)
        return said.decode(errors="replace").strip() or "it said nothing"


class RequestsPerFileTest(unittest.TestCase):
    FILES = 40

    def setUp(self):
        self.source = tempfile.mkdtemp(prefix="tessaview-e2e-requests-source-")
        self.addCleanup(shutil.rmtree, self.source, ignore_errors=True)
        os.mkdir(os.path.join(self.source, "empty"))
        files = os.path.join(self.source, "files")
        os.mkdir(files)
        for number in range(self.FILES):
            path = os.path.join(files, "file-%02d.txt" % number)
            with open(path, "wb") as out:
                out.write(b"x" * number)
            # Every third file carries a file server's record (hidden, archive): its bits must
            # come through the descriptor the name was resolved into.
            if number % 3 == 0:
                os.setxattr(path, "user.DOSATTRIB", b"0x22\0")
        self.mount = SlowMount(self.source)
        self.addCleanup(self.mount.stop)

    def requests_of_listing(self, folder, threads):
        before = self.mount.requests()
        output = run_list(os.path.join(self.mount.point, folder), threads)
        after = self.mount.requests()
        return output, {name: after[name] - before[name] for name in after}

    def test_each_name_is_resolved_once(self):
        for threads in ("1", "8"):
            with self.subTest(threads=threads):
                _, empty = self.requests_of_listing("empty", threads)
                output, full = self.requests_of_listing("files", threads)
                # Lookup and getattr of each file; the folder's own requests as for an empty one.
                self.assertEqual(full["getattr"] - empty["getattr"], 2 * self.FILES)
                self.assertEqual(full["getxattr"] - empty["getxattr"], self.FILES)
                direct = run_list(os.path.join(self.source, "files"), threads)
                self.assertEqual(output.replace(os.fsencode(self.mount.point), os.fsencode(self.source)),
                                 direct)
                self.assertEqual(output.count(b"\n"), self.FILES)


def cannot_mount():
    if os.geteuid() != 0:
        return "mounting the slow file system needs root"
    if not os.path.exists("/dev/fuse"):
        return "there is no /dev/fuse"
    return None


def main():
    global TOOL, SLOW_FS
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    TOOL, SLOW_FS = sys.argv[1], sys.argv[2]
    reason = cannot_mount()
    if reason:
        print("slow_fs_requests_test: %s; skipped" % reason, file=sys.stderr)
        sys.exit(SKIP)
    empty = tempfile.mkdtemp(prefix="tessaview-e2e-requests-probe-")
    try:
        SlowMount(empty).stop()
    except RuntimeError as refusal:  # a container may forbid mounting even to root
        print("slow_fs_requests_test: %s; skipped" % refusal, file=sys.stderr)
        sys.exit(SKIP)
    finally:
        os.rmdir(empty)
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    main()

"""TQIMPORT on month files that no permission check refuses but the host
does: month files on a read-only file system (a read-only bind mount, made
inside `unshare -m`, that the board's links lead into), and month files marked append-only or immutable
(chattr +a, +i). Each is named for what it is, the same for every month
file, and no month file changes. Needs root: the mount and the marks are
root's. POSIX (Linux) only.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 30
CALENDAR = "01/05\tIn January\n07/05\tIn July\n"
OLD = {"TODAY.JAN": b"S0101Old January\r\n", "TODAY.JUL": b"S0701Old July\r\n"}
READ_ONLY = b": it is on a read-only file system; nothing added; no month file changed\n"
MARKED = b": it is marked %s (chattr %s), so no new file may take its place; nothing added; no month file changed\n"


def tqimport():
    return runenv.program("TQIMPORT")


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "mounts and marks of the Linux host")
class ImportWriteBlocks(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root: a bind mount and chattr's marks are root's")
        self.tmp = tempfile.TemporaryDirectory()
        self.board = os.path.join(self.tmp.name, "board")
        os.mkdir(self.board)
        for name, data in OLD.items():
            with open(os.path.join(self.board, name), "wb") as f:
                f.write(data)
        self.calendar = os.path.join(self.tmp.name, "calendar")
        with open(self.calendar, "w") as f:
            f.write(CALENDAR)

    def tearDown(self):
        for name in OLD:
            path = os.path.join(self.board, name)
            if not os.path.islink(path):
                subprocess.run(["chattr", "-a", "-i", path], capture_output=True)
        self.tmp.cleanup()

    def assert_unchanged(self):
        for name, data in OLD.items():
            with open(os.path.join(self.board, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertEqual(sorted(os.listdir(self.board)), [".tqimport.lock", "TODAY.JAN", "TODAY.JUL"])

    def test_a_read_only_file_system_is_named_as_such_for_every_month(self):
        if shutil.which("unshare") is None:
            self.skipTest("needs root and unshare (Debian's util-linux)")
        # The month files live in a directory mounted read-only, and the
        # board, which holds the lock, links to them.
        data = os.path.join(self.tmp.name, "data")
        os.mkdir(data)
        for name in OLD:
            os.rename(os.path.join(self.board, name), os.path.join(data, name))
            os.symlink(os.path.join(data, name), os.path.join(self.board, name))
        script = 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && exec "$2" --into "$3" "$4"'
        done = processes.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", data,
                              tqimport(), self.board, self.calendar], capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"tqimport: TODAY.JAN" + READ_ONLY + b"tqimport: TODAY.JUL" + READ_ONLY)
        for name, old in OLD.items():
            with open(os.path.join(data, name), "rb") as f:
                self.assertEqual(f.read(), old, name)
        self.assertEqual(sorted(os.listdir(data)), ["TODAY.JAN", "TODAY.JUL"])

    def test_append_only_and_immutable_month_files_are_named_as_such(self):
        for flag, words in (("+a", b"append-only"), ("+i", b"immutable")):
            with self.subTest(flag):
                marked = os.path.join(self.board, "TODAY.JUL")
                chattr = subprocess.run(["chattr", flag, marked], capture_output=True)
                if chattr.returncode != 0:
                    self.skipTest("needs root on a file system with chattr's marks: " + chattr.stderr.decode())
                try:
                    done = processes.run([tqimport(), "--into", self.board, self.calendar], capture_output=True,
                                         timeout=RUN_TIMEOUT)
                finally:
                    subprocess.run(["chattr", "-" + flag[1:], marked], check=True)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, b"tqimport: TODAY.JUL" + MARKED % (words, flag.encode()))
                self.assert_unchanged()


if __name__ == "__main__":
    unittest.main()

"""TQIMPORT's board lock against other users: only who may write the board
can hold it or keep an import waiting, and a lock file someone else put in a
board that others can write is never used. POSIX only; the second user comes
from setpriv with a numeric id no account uses, so the cases with one need
root.
"""

import fcntl
import os
import stat
import subprocess
import tempfile
import time
import unittest

import processes
import runenv

RUN_TIMEOUT = 30
LOCK_WAIT = 5
LOCK_FILE = ".tqimport.lock"
OTHER = 64011
AS_OTHER = ["setpriv", "--reuid=%d" % OTHER, "--regid=%d" % OTHER, "--clear-groups"]
OLD_MONTH = b"S0701Old entry\r\n"
CALENDAR = b"07/04\tIndependence Day\n"
ADDED = OLD_MONTH + b"S0704Independence Day\r\n"

# Run as the other user: opens the lock file for reading and takes a read
# lock on it, and says how far it got.
READ_LOCK = """
import fcntl, os, sys, time
try:
    fd = os.open(sys.argv[1], os.O_RDONLY)
except OSError as e:
    print("open:", e.errno, flush=True)
    time.sleep(30)
    sys.exit(0)
fcntl.lockf(fd, fcntl.LOCK_SH)
print("locked", flush=True)
time.sleep(30)
"""


def tqimport():
    return runenv.program("TQIMPORT")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "the POSIX host's locks and users")
class BoardLock(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        os.chmod(self.tmp.name, 0o755)
        self.board = os.path.join(self.tmp.name, "board")
        os.mkdir(self.board)
        self.month = os.path.join(self.board, "TODAY.JUL")
        self.lock = os.path.join(self.board, LOCK_FILE)
        self.calendar = os.path.join(self.tmp.name, "calendar")
        write(self.calendar, CALENDAR)
        write(self.month, OLD_MONTH)

    def run_import(self, *prefix, umask=None):
        began = time.monotonic()
        done = processes.run([*prefix, tqimport(), "--into", self.board, self.calendar], capture_output=True,
                             timeout=RUN_TIMEOUT, preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)
        return done, time.monotonic() - began

    def hold_as_other(self, *argv):
        """Starts a program as the other user; returns its first line."""
        return processes.start(self, [*AS_OTHER, *argv], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def assert_refused(self, done, words):
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(words.encode(), done.stderr)
        self.assertIn(b"no month file changed", done.stderr)
        self.assertEqual(read(self.month), OLD_MONTH)
        self.assertEqual([name for name in os.listdir(self.board) if name.startswith(".tqnew-")], [])

    def test_the_lock_files_mode_grants_read_only_with_write(self):
        # As any user: read and write for whom the directory grants write,
        # whatever the umask.
        for mode, lock_mode in ((0o755, 0o600), (0o2775, 0o660), (0o777, 0o666)):
            with self.subTest(board=oct(mode)):
                os.chmod(self.board, mode)
                if os.path.exists(self.lock):
                    os.unlink(self.lock)
                write(self.month, OLD_MONTH)
                done, _ = self.run_import(umask=0o077)
                self.assertEqual(done.returncode, 0, done.stderr)
                info = os.lstat(self.lock)
                self.assertTrue(stat.S_ISREG(info.st_mode))
                self.assertEqual(info.st_mode & 0o7777, lock_mode)
                self.assertEqual((info.st_uid, info.st_gid), (os.geteuid(), os.stat(self.board).st_gid))
                self.assertEqual(read(self.month), ADDED)

    def test_only_a_regular_file_of_one_name_is_the_lock_file(self):
        # As any user, in a board of the user's own: what is refused is
        # never opened, so a FIFO keeps no import waiting.
        write(os.path.join(self.tmp.name, "other"), b"")
        for what, make, words in (
            ("a FIFO", lambda: os.mkfifo(self.lock), "is a FIFO (named pipe) of "),
            ("a second name", lambda: os.link(os.path.join(self.tmp.name, "other"), self.lock),
             "has 2 names (hard links), so it is not used"),
        ):
            with self.subTest(what):
                if os.path.lexists(self.lock):
                    os.unlink(self.lock)
                make()
                done, took = self.run_import()
                self.assert_refused(done, "tqimport: the board's lock file %s %s" % (self.lock, words))
                self.assertLess(took, LOCK_WAIT / 2)

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to run a second user with setpriv")
    def test_a_reader_of_the_board_cannot_keep_an_import_waiting(self):
        os.chmod(self.board, 0o755)
        # The lock file made by an import before.
        done, _ = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.stat(self.lock).st_mode & 0o777, 0o600)
        write(self.month, OLD_MONTH)
        # The other user holds a shared flock on the board directory and
        # tries to read-lock the lock file.
        directory_lock = self.hold_as_other("flock", "-s", self.board, "sleep", "30")
        read_lock = self.hold_as_other("/usr/bin/python3", "-c", READ_LOCK, self.lock)
        self.assertEqual(read_lock.stdout.readline().strip(), b"open: 13")
        time.sleep(0.3)
        self.assertIsNone(directory_lock.poll(), "the flock is held")
        done, took = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertLess(took, LOCK_WAIT / 2)
        self.assertEqual(read(self.month), ADDED)

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to run a second user with setpriv")
    def test_a_lock_file_put_in_a_board_is_used_only_while_only_writers_may_open_it(self):
        # A board that others can write: a member's lock file is used, for
        # whoever could make it may write the board anyway; it is opened and
        # locked, never followed, read or written.
        os.chmod(self.board, 0o777)
        processes.run([*AS_OTHER, "touch", self.lock], check=True, timeout=RUN_TIMEOUT)
        done, _ = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(self.month), ADDED)
        self.assertEqual((os.lstat(self.lock).st_uid, os.lstat(self.lock).st_size), (OTHER, 0))
        # A link in its place is never used, wherever it leads.
        elsewhere = os.path.join(self.tmp.name, "victim")
        write(os.path.join(self.tmp.name, "roots"), b"")
        for what, target in (("a symbolic link", elsewhere), ("a symbolic link to a file of root's", "../roots")):
            with self.subTest(what):
                write(self.month, OLD_MONTH)
                os.unlink(self.lock)
                processes.run([*AS_OTHER, "ln", "-s", target, self.lock], check=True, timeout=RUN_TIMEOUT)
                done, _ = self.run_import()
                self.assert_refused(done, "tqimport: the board's lock file %s is a symbolic link of %d, so it is not "
                                    "used" % (self.lock, OTHER))
                self.assertFalse(os.path.lexists(elsewhere))
                self.assertEqual(read(os.path.join(self.tmp.name, "roots")), b"")
        # A lock file that lets in more than the board's writers (left from
        # a time the board was open to all) is narrowed by its owner or root
        # before it is used ...
        os.unlink(self.lock)
        os.chmod(self.board, 0o755)
        write(self.month, OLD_MONTH)
        write(self.lock, b"")
        os.chmod(self.lock, 0o644)
        done, _ = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.lstat(self.lock).st_mode & 0o7777, 0o600)
        # ... and refused by anyone else: anyone it lets open it could hold
        # the board. Here the board and its month file are the other user's.
        os.chmod(self.lock, 0o666)
        for path in (self.board, self.month):
            os.chown(path, OTHER, OTHER)
        write(self.month, OLD_MONTH)
        done, _ = self.run_import(*AS_OTHER)
        self.assert_refused(done, "tqimport: the board's lock file %s of root has the mode 0666, which lets users "
                            "open it whom the board's directory does not let write (at most 0600), and any of them "
                            "could hold the board, so it is not used" % self.lock)
        self.assertEqual(os.lstat(self.lock).st_mode & 0o7777, 0o666)

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to run a second user with setpriv")
    def test_roots_lock_file_belongs_to_the_board_and_an_unwritable_one_is_refused(self):
        # A board of the other user's: root's import gives the lock file to
        # the board's owner, whose own import then takes it.
        os.chown(self.board, OTHER, OTHER)
        os.chmod(self.board, 0o755)
        os.chown(self.month, OTHER, OTHER)
        done, _ = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        info = os.stat(self.lock)
        self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777), (OTHER, OTHER, 0o600))
        write(self.month, OLD_MONTH)
        done, _ = self.run_import(*AS_OTHER)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read(self.month), ADDED)

        # A lock file its user may not open for writing: a refusal that names
        # it, not a busy board.
        write(self.month, OLD_MONTH)
        os.chmod(self.lock, 0o400)
        done, took = self.run_import(*AS_OTHER)
        self.assert_refused(done, "tqimport: cannot take the board's lock %s (DOS error 5: access denied)"
                            % self.lock)
        self.assertLess(took, LOCK_WAIT / 2)


if __name__ == "__main__":
    unittest.main()

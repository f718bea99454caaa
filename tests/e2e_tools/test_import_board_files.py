"""TQIMPORT on month files that a new file must not simply replace.

A sysop who appends a line while an import runs, a month file that is a
device, a FIFO, a socket or a directory (or a link to one), a month file with
a second name, and a board whose owner or directory the importing user may
not keep. In each case the sysop's file keeps every byte, or the import says
why it did nothing. POSIX only; the cases that need another user run as root
only, switching to nobody.
"""

import os
import pwd
import grp
import shutil
import socket
import stat
import subprocess
import tempfile
import time
import unittest

import processes
import runenv

RUN_TIMEOUT = 60
SYSOP_LINE = b"S0709     LINE ADDED BY THE SYSOP\r\n"
SMALL_MONTH = b"S0701     The board's own line\r\n"
CALENDAR = "07/04\tIndependence Day\n12/25\tChristmas\n"
# About 60 MB of the board's own lines, and a calendar of 8,000 lines: an
# import that copies for long enough to be overtaken.
BIG_MONTH = b"".join(b"; the board's own note number %07d, kept by hand, with some words\r\n" % i
                     for i in range(900000))
BIG_CALENDAR = "".join("07/%02d\tEntry %d of the day\n" % (1 + i % 31, i) for i in range(8000))
APPENDS = 8
# A user that no account has, for the cases run as root as another user.
OTHER_USER = 64011


def tqimport():
    return runenv.program("TQIMPORT")


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "devices, FIFOs, links and owners of the POSIX host")
class ImportBoardFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.chmod(self.tmp.name, 0o755)
        self.board = os.path.join(self.tmp.name, "board")
        os.mkdir(self.board)
        self.month = os.path.join(self.board, "TODAY.JUL")
        self.december = os.path.join(self.board, "TODAY.DEC")
        self.calendar = os.path.join(self.tmp.name, "calendar")
        self.write(self.calendar, CALENDAR.encode())
        self.write(self.december, SMALL_MONTH)

    def tearDown(self):
        self.tmp.cleanup()

    @staticmethod
    def write(path, data, mode="wb"):
        with open(path, mode) as f:
            f.write(data)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def run_import(self, calendar=None, **kwargs):
        return processes.run([tqimport(), "--into", self.board, calendar or self.calendar], capture_output=True,
                             stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT, **kwargs)

    def leftovers(self):
        return [name for name in os.listdir(self.board) if name.startswith(".tqnew-")]

    def test_a_line_appended_during_the_import_survives(self):
        self.write(self.calendar, BIG_CALENDAR.encode())
        self.write(self.month, BIG_MONTH)
        began = time.monotonic()
        done = self.run_import()
        took = time.monotonic() - began
        self.assertEqual(done.returncode, 0, done.stderr)
        with_entries = self.read(self.month)
        added = with_entries[len(BIG_MONTH):]
        self.assertTrue(added.startswith(b"S0701Entry 0 of the day\r\n"))
        # What the import adds behind the sysop's line, when it reads the
        # file again with that line in it: the line's day has room for one
        # entry fewer.
        self.write(self.month, BIG_MONTH + SYSOP_LINE)
        self.assertEqual(self.run_import().returncode, 0)
        added_after = self.read(self.month)[len(BIG_MONTH + SYSOP_LINE):]
        # Appends spread over the import's run, from its reading to its
        # rename: each one lands while the old file is copied or after.
        for n in range(APPENDS):
            with self.subTest(append=n):
                self.write(self.month, BIG_MONTH)
                run = processes.start(self, [tqimport(), "--into", self.board, self.calendar], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                time.sleep(took * (n + 1) / (APPENDS + 1))
                self.write(self.month, SYSOP_LINE, "ab")
                out, err = run.communicate(timeout=RUN_TIMEOUT)
                data = self.read(self.month)
                self.assertEqual(self.leftovers(), [])
                # The sysop's line is there, once, in every case, and the
                # import's lines too: behind it when the import saw the
                # change and started the month again, before it when the
                # import was done first.
                self.assertEqual(run.returncode, 0, err)
                self.assertEqual(data.count(SYSOP_LINE), 1, (out, err))
                self.assertTrue(data in (BIG_MONTH + SYSOP_LINE + added_after, with_entries + SYSOP_LINE),
                                (len(data), out, err))

    def assert_refused(self, why):
        """An import into the board is refused for TODAY.JUL, and changes no month file."""
        december = self.read(self.december)
        done = self.run_import()
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"TODAY.JUL: " + why + b"; nothing added; no month file changed", done.stderr)
        self.assertEqual(self.read(self.december), december)
        self.assertEqual(self.leftovers(), [])

    def test_a_month_file_that_is_not_a_file_is_refused_unopened(self):
        def fifo(path):
            os.mkfifo(path)

        def directory(path):
            os.mkdir(path)

        def unix_socket(path):
            sock = socket.socket(socket.AF_UNIX)
            self.addCleanup(sock.close)
            sock.bind(path)

        def char_device(path):
            # As root, a device of the board's own (a link to /dev/null would
            # risk the system's); otherwise a link to /dev/null.
            if os.geteuid() == 0:
                os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            else:
                os.symlink("/dev/null", path)

        cases = [(fifo, stat.S_ISFIFO, b"it is a FIFO (named pipe), not a file"),
                 (directory, stat.S_ISDIR, b"it is a directory, not a file"),
                 (unix_socket, stat.S_ISSOCK, b"it is a socket, not a file"),
                 (char_device, stat.S_ISCHR, b"it is a character device, not a file")]
        if os.geteuid() == 0:
            cases.append((lambda path: os.mknod(path, 0o600 | stat.S_IFBLK, os.makedev(7, 200)), stat.S_ISBLK,
                          b"it is a block device, not a file"))
        for make, kind, why in cases:
            for linked in (False, True):
                with self.subTest(why=why, linked=linked):
                    target = os.path.join(self.board, "thing") if linked else self.month
                    try:
                        make(target)
                        if linked:
                            os.symlink("thing", self.month)
                        self.assert_refused(why)
                        self.assertTrue(kind(os.stat(self.month).st_mode))
                    finally:
                        for path in (self.month, target):
                            if os.path.isdir(path) and not os.path.islink(path):
                                os.rmdir(path)
                            elif os.path.lexists(path):
                                os.unlink(path)

    def test_a_relative_link_to_a_month_file_not_there_yet_makes_it_where_the_link_points(self):
        """Run from the board's parent with --into board: the link's target
        is named relative to the link's directory, not to where tqimport
        runs, nor to the root."""
        os.mkdir(os.path.join(self.board, "notes"))
        # A name of this test's own, so that a walk gone wrong is seen (and
        # cleaned up) wherever it made the file.
        name = os.path.basename(self.tmp.name) + ".jul"
        strays = [os.path.join(self.tmp.name, name), os.path.join("/", name)]
        for stray in strays:
            self.addCleanup(lambda path=stray: os.path.lexists(path) and os.unlink(path))
        for target in (name, "notes/" + name, "../board/" + name):
            with self.subTest(target):
                made = os.path.join(self.board, target)
                for path in (self.month, made, *strays):
                    if os.path.lexists(path):
                        os.unlink(path)
                self.write(self.december, SMALL_MONTH)
                os.symlink(target, self.month)
                done = processes.run([tqimport(), "--into", "board", "calendar"], cwd=self.tmp.name,
                                     capture_output=True, stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(b"TODAY.JUL: 1 line added", done.stdout)
                self.assertEqual([path for path in strays if os.path.lexists(path)], [])
                self.assertEqual(sorted(os.listdir(self.tmp.name)), ["board", "calendar"])
                self.assertEqual(os.readlink(self.month), target)
                self.assertTrue(os.path.isfile(made), made)
                self.assertEqual(self.read(made), b"S0704Independence Day\r\n")
                self.assertEqual(self.leftovers(), [])

    def test_a_month_file_with_another_name_is_refused(self):
        self.write(self.month, SMALL_MONTH)
        backup = os.path.join(self.board, "backup.jul")
        os.link(self.month, backup)
        self.assert_refused(b"it has 2 names (hard links), which a new file in its place would part")
        self.assertEqual(os.stat(self.month).st_ino, os.stat(backup).st_ino)
        self.assertEqual(self.read(backup), SMALL_MONTH)

    def test_a_missing_month_made_like_a_month_it_may_not_read_names_that_month(self):
        """TODAY.JUL lies in a drop box, a directory (and a file) that the
        user may write but not read; TODAY.JAN, missing from the readable
        board, would be made like it. The reason names TODAY.JUL, not
        TODAY.JAN, whose board is fine. As root, the import runs as a user
        of its own, as whom root's reading is no more."""
        drop_box = os.path.join(self.tmp.name, "drop-box")
        os.mkdir(drop_box)
        july = os.path.join(drop_box, "july")
        self.write(july, SMALL_MONTH)
        os.symlink(july, self.month)
        os.unlink(self.december)
        self.write(self.calendar, b"01/15\tNew in January\n07/04\tIndependence Day\n")
        command = [tqimport(), "--into", self.board, self.calendar]
        if os.geteuid() == 0:
            program = os.path.join(self.tmp.name, "tqimport")
            shutil.copy(tqimport(), program)
            for path in (self.board, drop_box, july, self.calendar, self.month):
                os.chown(path, OTHER_USER, OTHER_USER, follow_symlinks=False)
            command = ["setpriv", "--reuid=%d" % OTHER_USER, "--regid=%d" % OTHER_USER, "--clear-groups", program,
                       *command[1:]]
        os.chmod(july, 0o200)
        os.chmod(drop_box, 0o300)
        try:
            done = processes.run(command, capture_output=True, stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
        finally:
            os.chmod(drop_box, 0o755)
            os.chmod(july, 0o644)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr.decode().splitlines(), [
            "tqimport: TODAY.JAN: it is missing, and TODAY.JUL, which a new file is made like, could not be read "
            "(DOS error 5: access denied); nothing added; no month file changed",
            "tqimport: TODAY.JUL: cannot add to it (DOS error 5: access denied); no month file changed"])
        self.assertEqual(self.read(july), SMALL_MONTH)
        self.assertEqual(sorted(os.listdir(self.board)), [".tqimport.lock", "TODAY.JUL"])

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to run the import as nobody on a board root owns")
    def test_an_owner_the_new_file_cannot_keep_is_named(self):
        nobody = pwd.getpwnam("nobody")
        group = grp.getgrgid(nobody.pw_gid)
        # The program where nobody may run it.
        program = os.path.join(self.tmp.name, "tqimport")
        shutil.copy(tqimport(), program)
        as_nobody = ["setpriv", "--reuid=nobody", "--regid=%d" % group.gr_gid, "--clear-groups", program,
                     "--into", self.board, self.calendar]

        def run_as_nobody():
            return processes.run(as_nobody, capture_output=True, stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT)

        def put(path, uid, gid, mode):
            os.chown(path, uid, gid)
            os.chmod(path, mode)

        # A group-writable board of root's: nobody may write the month file,
        # but a new file would be nobody's.
        self.write(self.month, SMALL_MONTH)
        put(self.board, 0, group.gr_gid, 0o775)
        put(self.month, 0, group.gr_gid, 0o664)
        put(self.december, 0, group.gr_gid, 0o664)
        done = run_as_nobody()
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(("TODAY.DEC: it belongs to root:%s and a new file in its place would belong to nobody:%s"
                       % (group.gr_name, group.gr_name)).encode(), done.stderr)
        self.assertEqual((self.read(self.month), self.read(self.december)), (SMALL_MONTH, SMALL_MONTH))
        self.assertEqual(self.leftovers(), [])

        # The owner imports, and keeps owner, group and mode.
        for path in (self.month, self.december):
            put(path, nobody.pw_uid, group.gr_gid, 0o664)
        done = run_as_nobody()
        self.assertEqual(done.returncode, 0, done.stderr)
        before = self.read(self.month)
        for path in (self.month, self.december):
            info = os.stat(path)
            self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777), (nobody.pw_uid, group.gr_gid, 0o664))
        self.assertTrue(self.read(self.month).endswith(b"S0704Independence Day\r\n"))

        # A month file nobody may write, in a directory where nobody cannot
        # make a new file: the directory is named.
        put(self.board, 0, 0, 0o755)
        self.write(self.calendar, b"07/05\tThe day after\n")
        done = run_as_nobody()
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(("TODAY.JUL: its directory %s is not writable" % self.board).encode(), done.stderr)
        self.assertEqual(self.read(self.month), before)

        # Root keeps another user's owner, group and mode.
        done = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        info = os.stat(self.month)
        self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777), (nobody.pw_uid, group.gr_gid, 0o664))
        self.assertEqual(self.read(self.month), before + b"S0705The day after\r\n")


if __name__ == "__main__":
    unittest.main()

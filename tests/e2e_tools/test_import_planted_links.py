"""TQIMPORT run by root on a board that others can write: a month file that
is a board member's symbolic link (uid 64011, no account) is not followed,
whether it leads to a file outside the board or to one that does not exist
yet. The import refuses before it writes anything, names the link and its
owner, and changes no month file. The sysop's own links still take the
import's lines, into another directory too, and stay links. Links of another
user need root to make."""

import os
import subprocess
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 60
MEMBER = 64011
CALENDAR = b"07/04\tIndependence Day\n08/01\tLammas\n12/25\tChristmas\n"
VICTIM = b"rootdata\r\n"
AUGUST = b"S0802     The board's own line\r\n"
# The board's name holds an escape sequence: the message shows it escaped.
BOARD_NAME = "b\x1b[2J"


def tqimport():
    return runenv.program("TQIMPORT")


def as_member(*command):
    processes.run(["setpriv", "--reuid=%d" % MEMBER, "--regid=%d" % MEMBER, "--clear-groups", *command],
                  check=True, timeout=RUN_TIMEOUT)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "links and owners of the POSIX host")
@unittest.skipUnless(os.geteuid() == 0, "needs root, to run as a board member (setpriv) and as root")
class ImportPlantedLinks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        os.chmod(self.tmp.name, 0o755)
        self.board = os.path.join(self.tmp.name, BOARD_NAME)
        os.mkdir(self.board)
        os.chmod(self.board, 0o777)
        self.calendar = os.path.join(self.tmp.name, "a.cal")
        write(self.calendar, CALENDAR)
        self.august = os.path.join(self.board, "TODAY.AUG")
        write(self.august, AUGUST)
        self.outside = os.path.join(self.tmp.name, "outside")
        os.mkdir(self.outside)
        self.victim = os.path.join(self.outside, "victim")
        write(self.victim, VICTIM)
        os.chmod(self.victim, 0o600)
        self.missing = os.path.join(self.outside, "nologin")

    def tearDown(self):
        self.tmp.cleanup()

    def run_import(self, *options):
        return processes.run([tqimport(), *options, self.calendar], capture_output=True, cwd=self.board,
                             stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT)

    def leftovers(self, directory):
        return [name for name in os.listdir(directory) if name.startswith(".tqnew-")]

    def test_a_members_links_are_refused_and_nothing_is_written(self):
        as_member("ln", "-s", self.victim, os.path.join(self.board, "TODAY.JUL"))
        as_member("ln", "-s", self.missing, os.path.join(self.board, "TODAY.DEC"))
        for options in ((), ("--into", self.board)):
            with self.subTest(options=options):
                done = self.run_import(*options)
                self.assertEqual(done.returncode, 2, done.stderr)
                where = os.path.join(os.fsencode(self.board).replace(b"\x1b", b"\\x1b"), b"") if options else b""
                for month in (b"JUL", b"DEC"):
                    self.assertIn(b"tqimport: TODAY." + month + b": the symbolic link " + where + b"TODAY." + month +
                                  b" belongs to 64011 and stands in a directory that others can write, where only a"
                                  b" link of the importing user root (the directory's owner too) is followed; nothing"
                                  b" added; no month file changed\n", done.stderr)
                self.assertNotIn(b"\x1b", done.stderr)
                self.assertNotIn(b"added, ", done.stdout)
                self.assertEqual(read(self.victim), VICTIM)
                self.assertEqual(os.stat(self.victim).st_mode & 0o7777, 0o600)
                self.assertFalse(os.path.lexists(self.missing), "the dangling link's target was made")
                self.assertEqual(read(self.august), AUGUST, "a month file changed")
                self.assertTrue(os.path.islink(os.path.join(self.board, "TODAY.JUL")))
                self.assertEqual(self.leftovers(self.board) + self.leftovers(self.outside), [])

    def test_a_members_link_is_no_model_for_a_new_month_file(self):
        # A missing month file is made like the board's first other month
        # file: a member's link in its place is refused as the month file's
        # own would be, so nothing of the victim's owner, mode or ACL is taken.
        as_member("ln", "-s", self.victim, os.path.join(self.board, "TODAY.JAN"))
        done = self.run_import()
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"tqimport: TODAY.JUL: the symbolic link TODAY.JAN belongs to 64011", done.stderr)
        for month in ("JUL", "DEC"):
            self.assertFalse(os.path.lexists(os.path.join(self.board, "TODAY." + month)), month)
        self.assertEqual(read(self.august), AUGUST, "a month file changed")
        self.assertEqual(read(self.victim), VICTIM)
        self.assertEqual(self.leftovers(self.board), [])

    def test_the_sysops_own_links_take_the_lines_and_stay_links(self):
        elsewhere = os.path.join(self.tmp.name, "months")
        os.mkdir(elsewhere)
        for what, owner in (("root's link", 0), ("the board owner's link", MEMBER)):
            with self.subTest(what):
                os.chown(self.board, owner, owner)
                target = os.path.join(elsewhere, "TODAY.JUL")
                write(target, b"S0701     Old line\r\n")
                link = os.path.join(self.board, "TODAY.JUL")
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(target, link)
                os.lchown(link, owner, owner)
                done = self.run_import("--into", self.board)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(b"TODAY.JUL: 1 line added", done.stdout)
                self.assertTrue(os.path.islink(link))
                self.assertEqual(read(target), b"S0701     Old line\r\nS0704Independence Day\r\n")
                self.assertEqual(self.leftovers(self.board) + self.leftovers(elsewhere), [])
                os.remove(os.path.join(self.board, "TODAY.DEC"))
                write(self.august, AUGUST)
        self.assertEqual(read(self.victim), VICTIM)


if __name__ == "__main__":
    unittest.main()

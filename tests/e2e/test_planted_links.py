"""A board that others can write, with TQTODAY run by root: a symbolic link
that a board member planted (uid 64011, no account) is not followed, so the
bulletin never lands in a file outside the board, and a dangling one never
creates its target. The run ends as an open that is refused ends: run-time
error 5, the standard output's line as it always is, and the standard
error's line naming the link, whose it is and why. The sysop's own links
still write through. Links of another user need root to make."""

import os
import tempfile
import unittest

import board
import processes
from tqharness import run

MEMBER = 64011
BOARD = {"TODAY.JUL": board.TODAY_JUL}
ARGS = ["/O", "WELCOME2", "/S", "Board"]
VICTIM = b"rootdata\r\n"
REFUSED = (b"tqtoday: WELCOME2.BBS: access denied (run-time error 5): WELCOME2.BBS is a symbolic link of 64011 "
           b"in a directory that others can write, and such a link is followed only when it belongs to root, "
           b"the directory's owner\n")
RUN_TIMEOUT = 60


def as_member(*command):
    processes.run(["setpriv", "--reuid=%d" % MEMBER, "--regid=%d" % MEMBER, "--clear-groups", *command],
                  check=True, timeout=RUN_TIMEOUT)


@unittest.skipUnless(os.geteuid() == 0, "needs root, to run as a board member (setpriv) and as root")
class PlantedLinks(unittest.TestCase):
    def setUp(self):
        self.outside = tempfile.TemporaryDirectory(prefix="tq-e2e-outside-")
        os.chmod(self.outside.name, 0o755)
        self.victim = os.path.join(self.outside.name, "victim")
        with open(self.victim, "wb") as f:
            f.write(VICTIM)
        os.chmod(self.victim, 0o600)
        self.missing = os.path.join(self.outside.name, "nologin")

    def tearDown(self):
        self.outside.cleanup()

    def victim_untouched(self):
        with open(self.victim, "rb") as f:
            self.assertEqual(f.read(), VICTIM)
        self.assertEqual(os.stat(self.victim).st_mode & 0o7777, 0o600)
        self.assertFalse(os.path.lexists(self.missing), "a dangling link's target was made")

    @staticmethod
    def open_board(directory):
        os.chmod(directory, 0o777)

    def test_a_members_link_is_refused_with_run_time_error_5(self):
        # What the same refusal looks like for a file that is no link: the
        # standard output's line must not change.
        plain = run(ARGS, files=BOARD, terminal=False,
                    prepare=lambda d: os.mkdir(os.path.join(d, "WELCOME2.BBS")))
        self.assertEqual(plain.exit_code, 5)
        for what, target in (("a link to a file outside", self.victim), ("a dangling link", self.missing)):
            with self.subTest(what):
                def plant(directory, target=target):
                    self.open_board(directory)
                    as_member("ln", "-s", target, os.path.join(directory, "WELCOME2.BBS"))
                for terminal in (False, True):
                    result = run(ARGS, files=BOARD, terminal=terminal, prepare=plant)
                    self.assertEqual(result.exit_code, 5)
                    self.assertEqual(result.stdout, plain.stdout)
                    self.assertIsNotNone(board.error_line(5).fullmatch(result.stdout), result.stdout)
                    self.assertTrue(result.stderr.endswith(REFUSED), result.stderr)
                    self.assertEqual(result.files, BOARD)
                    self.victim_untouched()

    def test_a_members_link_as_the_month_file_halts_as_a_missing_one_and_says_why(self):
        directories = []
        missing = run(ARGS, files={}, terminal=False, prepare=directories.append)

        def plant(directory):
            directories.append(directory)
            self.open_board(directory)
            as_member("ln", "-s", self.victim, os.path.join(directory, "TODAY.JUL"))
        result = run(ARGS, files={}, terminal=False, prepare=plant)
        self.assertEqual(result.exit_code, missing.exit_code)
        self.assertEqual(result.stdout, missing.stdout)
        why = (b"tqtoday: TODAY.JUL: access denied: TODAY.JUL is a symbolic link of 64011 in a directory that "
               b"others can write, and such a link is followed only when it belongs to root, the directory's "
               b"owner\n")
        # The halt's lines name the run's own directory.
        missed, planted = (os.path.realpath(d).encode() for d in directories)
        self.assertEqual(result.stderr, missing.stderr.replace(missed, planted) + why)

    def test_the_sysops_own_links_still_write_through(self):
        plain = run(ARGS, files=BOARD, terminal=False)
        self.assertEqual(plain.exit_code, 0, plain.stderr)
        for what, owner in (("root's link", 0), ("the board owner's link", MEMBER)):
            for dangling in (False, True):
                with self.subTest(what, dangling=dangling):
                    target = os.path.join(self.outside.name, "bulletin")
                    if not dangling:
                        with open(target, "wb") as f:
                            f.write(b"yesterday's bulletin\r\n")

                    def link(directory, owner=owner):
                        self.open_board(directory)
                        # The board owner's link counts as the board's own.
                        os.chown(directory, owner, owner)
                        os.symlink(target, os.path.join(directory, "WELCOME2.BBS"))
                        os.lchown(os.path.join(directory, "WELCOME2.BBS"), owner, owner)
                    result = run(ARGS, files=BOARD, terminal=False, prepare=link)
                    self.assertEqual(result.exit_code, 0, result.stderr)
                    self.assertEqual(result.stdout, plain.stdout)
                    self.assertEqual(result.stderr, plain.stderr)
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), plain.files["WELCOME2.BBS"])
                    os.remove(target)
                    self.victim_untouched()


if __name__ == "__main__":
    unittest.main()

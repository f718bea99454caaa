"""TQIMPORT leaves a board's permissions as they were.

A month file that an import replaces keeps its ACL and its extended
attributes, and its mode is never widened; one whose attributes a new file
could not keep is refused before any month file is written. In a board with
the set-group-ID bit a new file takes the board's group, whoever runs the
import. A month file that an import creates is made like the board's other
month files, so that whoever could write those can write it.

The board lies on a tmpfs of the test's own, which has ACLs and extended
attributes whatever file system holds the temporary directory; it is mounted
in a mount namespace of this test program, which ends with it. So this needs
root, which also runs the import as users that no account has (setpriv with
numeric ids).
"""

import ctypes
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 60
CLONE_NEWNS = 0x00020000
BBS = 64012  # the board's account, user and group
MEMBER = 64011  # a user the ACL lets write
BOARD_GROUP = 64020  # a group the board's account is not in
MONTH = b"S0701     The board's own line\r\n"
DECEMBER = b"S1201     December's own line\r\n"
CALENDAR = b"07/04\tIndependence Day\n12/25\tChristmas\n"
UMASK = 0o022


def tqimport():
    return runenv.program("TQIMPORT")


def acl(path):
    """The ACL of a file as getfacl shows it, numeric, without its header."""
    return processes.run(["getfacl", "-n", "-c", "-p", path], check=True, capture_output=True,
                         text=True, timeout=RUN_TIMEOUT).stdout.split()


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "ACLs, groups and owners of the POSIX host")
@unittest.skipUnless(os.geteuid() == 0, "needs root, to mount a tmpfs with ACLs and to run the import as other users")
class ImportPermissions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.unshare(CLONE_NEWNS) != 0:
            raise OSError(ctypes.get_errno(), "unshare of the mount namespace")
        # Nothing mounted here reaches the rest of the system.
        processes.run(["mount", "--make-rprivate", "/"], check=True, timeout=RUN_TIMEOUT)
        cls.mount = tempfile.mkdtemp()
        processes.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "none", cls.mount], check=True, timeout=RUN_TIMEOUT)
        # The program where the other users may run it.
        cls.program = os.path.join(cls.mount, "tqimport")
        shutil.copy(tqimport(), cls.program)
        os.chmod(cls.program, 0o755)

    @classmethod
    def tearDownClass(cls):
        processes.run(["umount", cls.mount], check=True, timeout=RUN_TIMEOUT)
        os.rmdir(cls.mount)

    def setUp(self):
        self.old_umask = os.umask(UMASK)
        self.board = tempfile.mkdtemp(dir=self.mount)
        self.month = os.path.join(self.board, "TODAY.JUL")
        self.december = os.path.join(self.board, "TODAY.DEC")
        self.calendar = os.path.join(self.mount, "calendar-%s" % os.path.basename(self.board))
        self.write(self.calendar, CALENDAR)
        os.chmod(self.calendar, 0o644)

    def tearDown(self):
        os.umask(self.old_umask)
        shutil.rmtree(self.board)
        os.unlink(self.calendar)

    @staticmethod
    def write(path, data):
        with open(path, "wb") as f:
            f.write(data)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    @staticmethod
    def put(path, uid, gid, mode):
        os.chown(path, uid, gid)
        os.chmod(path, mode)

    def run_import(self, uid=None):
        """Runs the import as root, or as the user `uid` in its group alone."""
        command = [self.program, "--into", self.board, self.calendar]
        if uid is not None:
            command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"] + command
        return processes.run(command, capture_output=True, stdin=subprocess.DEVNULL, timeout=RUN_TIMEOUT)

    def owner_and_mode(self, path):
        info = os.stat(path)
        return info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)

    def leftovers(self):
        return [name for name in os.listdir(self.board) if name.startswith(".tqnew-")]

    def test_a_month_file_keeps_its_acl_and_attributes(self):
        # TODAY.JUL has an ACL of its own; TODAY.DEC has none, though the
        # board's default ACL would give a new file one.
        os.chmod(self.board, 0o777)
        processes.run(["setfacl", "-d", "-m", "u:%d:rw" % MEMBER, self.board], check=True, timeout=RUN_TIMEOUT)
        for who, uid in (("root", None), ("the owner", BBS)):
            with self.subTest(who):
                self.write(self.month, MONTH)
                self.write(self.december, DECEMBER)
                for path in (self.month, self.december):
                    processes.run(["setfacl", "-b", path], check=True, timeout=RUN_TIMEOUT)
                    self.put(path, BBS, BBS, 0o640)
                    os.setxattr(path, "user.board", b"kept")
                processes.run(["setfacl", "-m", "u:%d:rw" % MEMBER, self.month], check=True, timeout=RUN_TIMEOUT)
                before = [(self.owner_and_mode(path), acl(path)) for path in (self.month, self.december)]
                self.assertIn("user:%d:rw-" % MEMBER, before[0][1])
                self.assertIn("group::r--", before[0][1])
                self.assertNotIn("user:%d:rw-" % MEMBER, before[1][1])
                done = self.run_import(uid)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(self.read(self.month).endswith(b"S0704Independence Day\r\n"))
                self.assertTrue(self.read(self.december).endswith(b"S1225Christmas\r\n"))
                for path, (owner_and_mode, entries) in zip((self.month, self.december), before):
                    # The named user keeps the entry, the mode and the mask
                    # are as they were, and the group gained no write.
                    self.assertEqual(self.owner_and_mode(path), owner_and_mode)
                    self.assertEqual(acl(path), entries)
                    self.assertEqual(os.getxattr(path, "user.board"), b"kept")
                self.assertEqual(self.leftovers(), [])

    def test_a_user_who_cannot_write_the_board_is_told_once_whose_it_is(self):
        self.put(self.board, BBS, BBS, 0o755)
        for path, text in ((self.month, MONTH), (self.december, DECEMBER)):
            self.write(path, text)
            self.put(path, BBS, BBS, 0o644)
        done = self.run_import(MEMBER)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr.decode(),
                         f"tqimport: {self.board}: the user {MEMBER} may not write this board, whose directory "
                         f"belongs to {BBS} and whose month files belong to {BBS}; no month file changed: import "
                         f"as its owner, sudo -u {BBS} tqimport --into {self.board} {self.calendar}\n")
        self.assertEqual((self.read(self.month), self.read(self.december)), (MONTH, DECEMBER))
        # Its owner imports as the line says.
        self.assertEqual(self.run_import(BBS).returncode, 0)

    def test_an_attribute_a_new_file_could_not_keep_refuses_the_month(self):
        os.chmod(self.board, 0o777)
        self.write(self.month, MONTH)
        self.write(self.december, DECEMBER)
        for path in (self.month, self.december):
            self.put(path, BBS, BBS, 0o644)
        # Only root may set a security.* attribute; the owner sees it.
        os.setxattr(self.month, "security.board", b"root's")
        done = self.run_import(BBS)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"TODAY.JUL: it has the extended attribute security.board, which a new file made by %d could "
                      b"not keep" % BBS, done.stderr)
        self.assertIn(b"no month file changed", done.stderr)
        self.assertEqual((self.read(self.month), self.read(self.december)), (MONTH, DECEMBER))
        self.assertEqual(os.getxattr(self.month, "security.board"), b"root's")
        self.assertEqual(self.leftovers(), [])

        # A missing month file made like one with such an attribute.
        os.unlink(self.month)
        os.setxattr(self.december, "security.board", b"root's")
        done = self.run_import(BBS)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"TODAY.JUL: it is missing, and TODAY.DEC, which a new file is made like, has the extended "
                      b"attribute security.board, which a new file made by %d could not keep" % BBS, done.stderr)
        self.assertFalse(os.path.exists(self.month))
        self.assertEqual(self.read(self.december), DECEMBER)

        # Root keeps it.
        done = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.getxattr(self.month, "security.board"), b"root's")
        self.assertEqual(os.getxattr(self.december, "security.board"), b"root's")

    def test_a_set_group_id_board_keeps_its_group(self):
        # The board's account is not in the board's group, yet a new file
        # there takes that group.
        self.put(self.board, BBS, BOARD_GROUP, 0o2775)
        self.write(self.month, MONTH)
        self.put(self.month, BBS, BOARD_GROUP, 0o664)
        done = self.run_import(BBS)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.owner_and_mode(self.month), (BBS, BOARD_GROUP, 0o664))
        self.assertTrue(self.read(self.month).endswith(b"S0704Independence Day\r\n"))
        # TODAY.DEC was missing, and is made like TODAY.JUL.
        self.assertEqual(self.owner_and_mode(self.december), (BBS, BOARD_GROUP, 0o664))

    def test_a_new_month_file_is_made_like_the_boards_others(self):
        self.put(self.board, BBS, BOARD_GROUP, 0o2775)
        self.write(self.december, DECEMBER)
        self.put(self.december, BBS, BOARD_GROUP, 0o664)
        processes.run(["setfacl", "-m", "u:%d:rw" % MEMBER, self.december], check=True, timeout=RUN_TIMEOUT)
        # Root makes TODAY.JUL as the board's account has its other months.
        done = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.owner_and_mode(self.month), (BBS, BOARD_GROUP, 0o664))
        self.assertEqual(acl(self.month), acl(self.december))
        self.assertEqual(self.read(self.month), b"S0704Independence Day\r\n")
        # And the board's account imports into it afterwards.
        self.write(self.calendar, b"07/05\tThe day after\n")
        done = self.run_import(BBS)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(self.read(self.month).endswith(b"S0705The day after\r\n"))

        # Without a model, root gives a new file the board's owner and group.
        os.unlink(self.month)
        os.unlink(self.december)
        self.write(self.calendar, CALENDAR)
        done = self.run_import()
        self.assertEqual(done.returncode, 0, done.stderr)
        for path in (self.month, self.december):
            self.assertEqual(self.owner_and_mode(path), (BBS, BOARD_GROUP, 0o666 & ~UMASK))

        # A model whose owner the importing user could not give a new file.
        os.unlink(self.month)
        self.put(self.december, 0, 0, 0o666)
        self.write(self.calendar, b"07/06\tAnother day\n")
        done = self.run_import(BBS)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"TODAY.JUL: it is missing, and a new file made like TODAY.DEC, which belongs to root:root, "
                      b"would belong to %d:%d" % (BBS, BOARD_GROUP), done.stderr)
        self.assertFalse(os.path.exists(self.month))


if __name__ == "__main__":
    unittest.main()

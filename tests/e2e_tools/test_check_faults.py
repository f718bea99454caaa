"""TQCHECK (and TQIMPORT's report) against what befalls a run on a real host.

A break signal (SIGINT, SIGTERM, SIGHUP) during a long check ends the run
with exit code 255 and a line on standard error, and what was reported
before it is still written; a standard output that is closed or under a
file-size limit is reported on standard error and fails the run (exit 2)
instead of killing it. POSIX only: the signals and limits are the host's
own.
"""

import os
import resource
import signal
import subprocess
import tempfile
import time
import unittest

import processes
import runenv

RUN_TIMEOUT = 60
# About 15 MB of good lines: each check of it takes a few tens of
# milliseconds, so a run over it many times lasts seconds.
BIG_MONTH = b"".join(b"S07%02d the board's entry number %07d, kept by hand\r\n" % (1 + i % 31, i) for i in range(300000))
BIG_REPEATS = 300
SMALL_MONTH = b"s0801 written in lower case\r\n"
FINDING = b"TODAY.AUG:1: warning: type letter 's' in lower case"
SIGNAL_DELAY = 0.3


def tqcheck():
    return runenv.program("TQCHECK")


def tqimport():
    return runenv.program("TQIMPORT")


def close_stdout():
    os.close(1)


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "signals and limits of the POSIX host")
class CheckFaults(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.board = self.tmp.name
        for name, data in (("TODAY.JUL", BIG_MONTH), ("TODAY.AUG", SMALL_MONTH)):
            with open(os.path.join(self.board, name), "wb") as f:
                f.write(data)

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_break_ends_the_check_with_its_message_and_keeps_the_report_so_far(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                started = time.monotonic()
                run = processes.start(self, [tqcheck(), "TODAY.AUG", *["TODAY.JUL"] * BIG_REPEATS], cwd=self.board,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            start_new_session=True)
                time.sleep(SIGNAL_DELAY)
                run.send_signal(sig)
                out, err = run.communicate(timeout=RUN_TIMEOUT)
                self.assertEqual(run.returncode, 255, err)
                self.assertTrue(err.endswith(b"tqcheck: interrupted; the files not yet checked were not read\n"), err)
                self.assertTrue(out.startswith(FINDING), out[:200])
                # Stopped, not run to its end: fewer summaries than files.
                self.assertLess(out.count(b"TODAY.JUL: 300000 lines"), BIG_REPEATS)
                self.assertLess(time.monotonic() - started, RUN_TIMEOUT)

    def test_an_output_that_cannot_be_written_is_said_and_fails_the_run(self):
        def limit_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))

        report = os.path.join(self.board, "report")
        for what, setup, reason in (("closed", close_stdout, b"DOS error 6: invalid handle"),
                                    ("ulimit -f", limit_size, b"DOS error 101: disk full")):
            with self.subTest(what):
                with open(report, "wb") as stdout:
                    done = processes.run([tqcheck(), "TODAY.AUG", "TODAY.AUG"], cwd=self.board, stdout=stdout,
                                         stderr=subprocess.PIPE, preexec_fn=setup, timeout=RUN_TIMEOUT)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, b"tqcheck: standard output: cannot write (" + reason + b")\n")

        # A pipe whose reader has gone (`| head -1`) is a write fault, in the
        # words of the other reasons.
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = processes.run([tqcheck(), "TODAY.AUG", "TODAY.AUG"], cwd=self.board, stdout=writer,
                                 stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
        finally:
            os.close(writer)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"tqcheck: standard output: cannot write (DOS error 160: write fault)\n")

        # TQIMPORT adds its lines all the same; only its summary is lost.
        calendar = os.path.join(self.board, "calendar")
        with open(calendar, "w") as f:
            f.write("08/02\tA new entry\n")
        done = processes.run([tqimport(), calendar], cwd=self.board, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, preexec_fn=close_stdout, timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"tqimport: standard output: cannot write (DOS error 6: invalid handle)\n")
        with open(os.path.join(self.board, "TODAY.AUG"), "rb") as f:
            self.assertEqual(f.read(), SMALL_MONTH + b"S0802A new entry\r\n")

    def test_a_user_file_that_cannot_be_read_is_a_read_failure(self):
        """A user file of mode 000 read by someone who is not root: it is
        there and a plain file, so it is not passed over as no plain file."""
        users = os.path.join(self.board, "TQUSERS.DAT")
        with open(users, "wb") as f:
            f.write(b"\0" * 1024)
        os.chmod(users, 0)
        # Root reads any file: the check runs as a user no account has.
        as_other = [] if os.geteuid() != 0 else ["setpriv", "--reuid=64011", "--regid=64011", "--clear-groups"]
        os.chmod(self.board, 0o755)
        done = processes.run([*as_other, tqcheck()], cwd=self.board, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 2, done.stdout[-200:] + done.stderr)
        self.assertEqual(done.stderr, b"tqcheck: TQUSERS.DAT: cannot read (DOS error 5: access denied)\n")
        self.assertNotIn(b"TQUSERS.DAT", done.stdout)
        self.assertIn(b"TODAY.AUG: 1 line", done.stdout)


ODD_TIMEOUT = 10  # a check that reads a device for ever fails here instead of hanging


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "devices, FIFOs and links of the POSIX host")
class OddBoardFiles(unittest.TestCase):
    """Board files that are no plain files: taken as TQTODAY takes them
    (a device, a FIFO or a directory as a missing month file, such a user
    file passed over), and a loop of links said as such."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.board = self.tmp.name
        self.path = lambda name: os.path.join(self.board, name)
        with open(self.path("TODAY.DEC"), "wb") as f:
            f.write(b"S1225 fine\r\n")
        os.symlink("/dev/zero", self.path("TODAY.JUL"))
        os.mkfifo(self.path("TODAY.AUG"))
        os.mkdir(self.path("TODAY.SEP"))
        os.symlink("loop2", self.path("TODAY.OCT"))
        os.symlink("TODAY.OCT", self.path("loop2"))
        os.symlink("/dev/zero", self.path("TQUSERS.DAT"))

    def tearDown(self):
        self.tmp.cleanup()

    def run_tool(self, *args):
        return processes.run(list(args), cwd=self.board, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=ODD_TIMEOUT)

    def test_tqcheck_takes_them_as_tqtoday_does_and_names_a_loop(self):
        done = self.run_tool(tqcheck())
        self.assertEqual(done.returncode, 2, done.stderr)
        out = done.stdout.decode()
        kinds = (("TODAY.JUL", "a character device"), ("TODAY.AUG", "a FIFO (named pipe)"),
                 ("TODAY.SEP", "a directory"))
        for name, what in kinds:
            self.assertIn(f"{name}: warning: {what}, not a plain file: TQTODAY reads it as missing and halts on "
                          f"days 1-3", out)
        self.assertIn("TQUSERS.DAT: warning: a character device, not a plain file: TQTODAY passes it over", out)
        self.assertEqual(done.stderr, b"tqcheck: TODAY.OCT: cannot read (a loop of symbolic links)\n")

        done = self.run_tool(tqcheck(), "TODAY.JUL", "TODAY.OCT", "TODAY.DEC")
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"tqcheck: TODAY.JUL: cannot read (a character device, not a plain file: TQTODAY "
                                      b"reads it as a missing month file)\n"
                                      b"tqcheck: TODAY.OCT: cannot read (a loop of symbolic links)\n")
        self.assertTrue(done.stdout.startswith(b"TODAY.DEC: 1 line"), done.stdout)

    def test_tqimport_names_a_loop_of_links_as_such(self):
        with open(self.path("cal.txt"), "w") as f:
            f.write("10/04\tX\n")
        with open(self.path("includes.cal"), "w") as f:
            f.write("10/05\tY\n#include \"loop.cal\"\n")
        os.symlink("loop.cal", self.path("other.cal"))
        os.symlink("other.cal", self.path("loop.cal"))
        for calendar, line in (("loop.cal", b"tqimport: loop.cal: cannot read (a loop of symbolic links)"),
                               ("includes.cal",
                                b"tqimport: loop.cal (included at includes.cal:2): cannot read (a loop of symbolic "
                                b"links)"),
                               ("cal.txt", b"tqimport: TODAY.OCT: cannot add to it (a loop of symbolic links)")):
            with self.subTest(calendar):
                done = self.run_tool(tqimport(), calendar)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertTrue(done.stderr.startswith(line), done.stderr)


if __name__ == "__main__":
    unittest.main()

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
                run = subprocess.Popen([tqcheck(), "TODAY.AUG", *["TODAY.JUL"] * BIG_REPEATS], cwd=self.board,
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
                    done = subprocess.run([tqcheck(), "TODAY.AUG", "TODAY.AUG"], cwd=self.board, stdout=stdout,
                                          stderr=subprocess.PIPE, preexec_fn=setup, timeout=RUN_TIMEOUT)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, b"tqcheck: standard output: cannot write (" + reason + b")\n")

        # TQIMPORT adds its lines all the same; only its summary is lost.
        calendar = os.path.join(self.board, "calendar")
        with open(calendar, "w") as f:
            f.write("08/02\tA new entry\n")
        done = subprocess.run([tqimport(), calendar], cwd=self.board, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, preexec_fn=close_stdout, timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"tqimport: standard output: cannot write (DOS error 6: invalid handle)\n")
        with open(os.path.join(self.board, "TODAY.AUG"), "rb") as f:
            self.assertEqual(f.read(), SMALL_MONTH + b"S0802A new entry\r\n")


if __name__ == "__main__":
    unittest.main()

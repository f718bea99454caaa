"""Runs from a batch job: no terminal at all, standard input empty or closed.
The key wait must not hang, and a nightly run writes its files."""

import unittest

import board
from tqharness import run

STDINS = ["devnull", "closed"]


class WithoutTerminal(unittest.TestCase):
    def test_no_parameters_ends_at_once_with_0(self):
        for stdin in STDINS:
            with self.subTest(stdin=stdin):
                result = run([], terminal=False, stdin=stdin, timeout=5)
                self.assertLess(result.elapsed, 3.0, "the key wait held up a batch run")
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.files, {})

    def test_nightly_run_writes_its_files(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
        plain, colour = board.display_files(
            board.EVENTS, board.USER_BIRTHDAYS + board.FILE_BIRTHDAYS, board.REMINDERS)
        for stdin in STDINS:
            with self.subTest(stdin=stdin):
                result = run(board.NIGHTLY_ARGS, files=files, terminal=False, stdin=stdin)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.files,
                                 {**files, "WELCOME2.BBS": plain, "WELCOME2.CLR": colour})

    def test_error_halt_ends_with_0_and_prints_nothing(self):
        result = run(["/S", "BBS"], files={"TODAY.JUL": board.TODAY_JUL}, terminal=False)
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.files, {"TODAY.JUL": board.TODAY_JUL})


if __name__ == "__main__":
    unittest.main()

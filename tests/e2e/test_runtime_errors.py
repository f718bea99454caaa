"""Failures the run does not foresee end with the run-time error line on
standard output (never on the screen) and the error number as exit code."""

import unittest

import board
from tqharness import run, user_record

BOARD = {"TODAY.JUL": board.TODAY_JUL}

# (what, arguments, files, error number, last progress line on the screen)
CASES = [
    ("display file in a directory that does not exist",
     ["/O", "NOSUCHDIR\\WELCOME2", "/S", "BBS"], BOARD, 3, "Reading TODAY.JUL!"),
    ("user file with a partial record",
     ["/O", "welcome2", "/S", "BBS", "/U"],
     {**BOARD, "TQUSERS.DAT": user_record(b"Ada", b"07/04/70") + b"\0" * 100},
     100, "Reading TQUSERS.DAT!"),
]


class RuntimeErrors(unittest.TestCase):
    def assertErrorLine(self, stdout, number):
        """stdout is exactly the one line, nothing before or after it."""
        self.assertIsNotNone(board.error_line(number).fullmatch(stdout), stdout)

    def test_error_line_on_stdout_and_exit_code(self):
        for what, args, files, number, last_line in CASES:
            with self.subTest(what):
                result = run(args, files=files)
                self.assertErrorLine(result.stdout, number)
                self.assertEqual(result.exit_code, number)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.files, files, "no display file may be written")
                # The screen stays as the run left it: no closing screen, and
                # the error line is not on it.
                board.check_banner(self, result)
                rows = [row.rstrip() for row in result.rows()]
                self.assertEqual(rows[9], "Reading Parameters!")
                self.assertIn(last_line, rows)
                after = rows.index(last_line) + 1
                self.assertEqual(rows[after:], [""] * (25 - after), result.dump())
                self.assertEqual(result.cursor, (1, after + 1))
                self.assertNotIn(b"Runtime error", result.stream)

    def test_same_line_without_a_terminal(self):
        for what, args, files, number, _ in CASES:
            with self.subTest(what):
                result = run(args, files=files, terminal=False)
                self.assertErrorLine(result.stdout, number)
                self.assertEqual(result.exit_code, number)
                self.assertEqual(result.files, files)


if __name__ == "__main__":
    unittest.main()

"""Failures the run does not foresee end with the run-time error line on
standard output (never on the screen) and the error number as exit code;
standard error then has one line that names the file and says what went
wrong, for the log of a job that nobody watches."""

import unittest

import board
from tqharness import run, user_record

BOARD = {"TODAY.JUL": board.TODAY_JUL}

# (what, arguments, files, error number, last progress line on the screen,
#  the line on stderr)
CASES = [
    ("display file in a directory that does not exist",
     ["/O", "NOSUCHDIR\\WELCOME2", "/S", "BBS"], BOARD, 3, "Reading TODAY.JUL!",
     b"tqtoday: NOSUCHDIR\\WELCOME2.BBS: path not found (run-time error 3)\n"),
    ("a display file's name in CP437, shown in the host's characters",
     ["/O", "NOSUCHDIR\\m\u00fcller", "/S", "BBS"], BOARD, 3, "Reading TODAY.JUL!",
     "tqtoday: NOSUCHDIR\\M\u00fcLLER.BBS: path not found (run-time error 3)\n".encode()),
    # The command line splits at control characters below 32, so DEL is the
    # one that reaches a name; it is escaped, the separator kept.
    ("a display file's name with a DEL, shown as one plain line",
     ["/O", "NOSUCHDIR\\a\x7f[2J", "/S", "BBS"], BOARD, 3, "Reading TODAY.JUL!",
     b"tqtoday: NOSUCHDIR\\A\\x7f[2J.BBS: path not found (run-time error 3)\n"),
    ("user file with a partial record",
     ["/O", "welcome2", "/S", "BBS", "/U"],
     {**BOARD, "TQUSERS.DAT": user_record(b"Ada", b"07/04/70") + b"\0" * 100},
     100, "Reading TQUSERS.DAT!",
     b"tqtoday: TQUSERS.DAT: the file ends in the middle of a record (run-time error 100)\n"),
]


class RuntimeErrors(unittest.TestCase):
    def assertErrorLine(self, stdout, number):
        """stdout is exactly the one line, nothing before or after it."""
        self.assertIsNotNone(board.error_line(number).fullmatch(stdout), stdout)

    def test_error_line_on_stdout_and_exit_code(self):
        for what, args, files, number, last_line, explanation in CASES:
            with self.subTest(what):
                result = run(args, files=files)
                self.assertErrorLine(result.stdout, number)
                self.assertEqual(result.exit_code, number)
                self.assertEqual(result.stderr, explanation)
                self.assertEqual(result.files, files, "no display file may be written")
                # The screen stays as the run left it: no closing screen, and
                # neither line is on it.
                board.check_banner(self, result)
                rows = [row.rstrip() for row in result.rows()]
                self.assertEqual(rows[9], "Reading Parameters!")
                self.assertIn(last_line, rows)
                after = rows.index(last_line) + 1
                self.assertEqual(rows[after:], [""] * (25 - after), result.dump())
                self.assertEqual(result.cursor, (1, after + 1))
                self.assertNotIn(b"Runtime error", result.stream)
                self.assertNotIn(b"run-time error", result.stream)

    def test_same_lines_without_a_terminal(self):
        for what, args, files, number, _, explanation in CASES:
            with self.subTest(what):
                result = run(args, files=files, terminal=False)
                self.assertErrorLine(result.stdout, number)
                self.assertEqual(result.stderr, explanation)
                self.assertEqual(result.exit_code, number)
                self.assertEqual(result.files, files)


if __name__ == "__main__":
    unittest.main()

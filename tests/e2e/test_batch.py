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
                # Nobody sees the usage screen: its lines go to the log.
                lines = result.stderr.decode().split("\n")
                self.assertEqual(lines[0], "You did NOT execute TQTODAY with command line parameters.  The below command")
                self.assertEqual(lines[-2:], ["Press your favorite key to continue...", ""])
                self.assertEqual(len(lines), 15)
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

    def test_a_halt_ends_with_0_and_tells_the_standard_error_why(self):
        # As under cron or systemd: nobody sees the screen, so the halt's lines
        # go to the standard error, where the job's log keeps them; the
        # standard output stays clean and the exit code stays 0.
        cases = [
            (["/S", "BBS"], {"TODAY.JUL": board.TODAY_JUL},
             ["No output file name given!", "You must give an output file", "name in a command line parameter!",
              "EXAMPLE: C>TQTODAY /O \"WELCOME2\""]),
            (["/O", "W"], {"TODAY.JUL": board.TODAY_JUL},
             ["Your Bulletin Board name was not given!", "You must give the name of your Bulletin",
              "Board in a command line parameter!", "EXAMPLE: C>TQTODAY /S \"Tarnwick's BBS\""]),
            (board.NIGHTLY_ARGS, {},
             ["TODAY.JUL not found!", "TODAY.JUL must be in", "the same directory as", "TQTODAY.EXE!"]),
            (["/O", "W", "/S", "BBS", "/G", "/H", "/R"], {"TODAY.JUL": board.TODAY_JUL},
             ["There is nothing to write!", "You have everything switched off!"]),
        ]
        for args, files, lines in cases:
            with self.subTest(args=args):
                directories = []
                result = run(args, files=files, terminal=False, prepare=directories.append)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                # A missing month file: one more line names the directory it
                # was looked for in.
                where = [] if files else [board.month_file_directory_line("TODAY.JUL", directories[0])]
                self.assertEqual(result.stderr.decode(),
                                 "".join(line + "\n" for line in lines + ["TQTODAY Halting!"] + where))
                self.assertEqual(result.files, files)


if __name__ == "__main__":
    unittest.main()

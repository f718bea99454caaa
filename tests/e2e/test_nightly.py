"""The nightly run on the 4th of July: display files byte for byte, the
progress lines in their order, the closing screen; also without a user file."""

import unittest

import board
from tqharness import first_seen, run


class NightlyRun(unittest.TestCase):
    def check_run(self, result, with_user_file):
        self.assertEqual(result.exit_code, 0, result.dump())
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"")
        birthdays = (board.USER_BIRTHDAYS if with_user_file else []) + board.FILE_BIRTHDAYS
        plain, colour = board.display_files(board.EVENTS, birthdays, board.REMINDERS)
        expected = {"TODAY.JUL": board.TODAY_JUL, "WELCOME2.BBS": plain, "WELCOME2.CLR": colour}
        if with_user_file:
            expected["TQUSERS.DAT"] = board.TQUSERS_DAT
        self.assertEqual(result.files, expected)

        # The progress lines are gone at the end: their order and rows are
        # read from the screens the run went through.
        progress = board.progress_lines(with_user_file)
        seen = first_seen(result.history(), progress)
        self.assertNotIn(None, seen, list(zip(progress, seen)))
        self.assertEqual([row for _, row in seen], list(range(10, 10 + len(progress))))
        order = [index for index, _ in seen]
        self.assertEqual(order, sorted(order), "progress lines out of order")
        self.assertEqual(len(set(order)), len(order))
        if not with_user_file:
            self.assertNotIn(b"TQUSERS.DAT", result.stream)
        board.check_closing_screen(self, result)

    def test_july_fourth(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
        self.check_run(run(board.NIGHTLY_ARGS, files=files), with_user_file=True)

    def test_july_fourth_from_a_shell_command_line(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
        result = run(shell='exec "$TQTODAY" /O welcome2 /S "Tarnwick\'s BBS" /U', files=files)
        self.check_run(result, with_user_file=True)

    def test_a_missing_user_file_is_no_error(self):
        result = run(board.NIGHTLY_ARGS, files={"TODAY.JUL": board.TODAY_JUL})
        self.check_run(result, with_user_file=False)


if __name__ == "__main__":
    unittest.main()

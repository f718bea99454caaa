"""Previewing a day: TQTODAY_DATE=YYYY-MM-DD makes the host report that date,
exactly as if the clock said so. A preview writes and paints what a run on a
clock set to that date writes and paints; a value that is no such date is
refused before anything is painted or written."""

import unittest

import board
from tqharness import run

ARGS = ["/O", "WELCOME2", "/S", "Example", "Board", "BBS", "/U"]
ANOTHER_DAY = "2023-06-15 12:00:00"  # the clock of the previews: no day they show
PREVIEW_EXIT_CODE = 254


class Preview(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = board.example_board_files()

    def test_a_preview_is_a_run_on_that_day(self):
        # Across a year's end (TODAY.DEC, then TODAY.JAN) and on a leap day.
        for day in ["2024-12-31", "2025-01-01", "2024-02-29", "2024-07-04"]:
            with self.subTest(day=day):
                clock = run(ARGS, files=self.files, date=day + " 12:00:00")
                preview = run(ARGS, files=self.files, date=ANOTHER_DAY, environment={"TQTODAY_DATE": day})
                self.assertEqual(clock.exit_code, 0, clock.dump())
                self.assertEqual(preview.exit_code, 0, preview.dump())
                self.assertEqual(preview.files, clock.files)
                self.assertEqual(preview.rows(), clock.rows())
                self.assertEqual((preview.stdout, preview.stderr), (clock.stdout, clock.stderr))
                self.assertNotEqual(preview.files["WELCOME2.BBS"],
                                    run(ARGS, files=self.files, date=ANOTHER_DAY).files["WELCOME2.BBS"])

    def test_a_preview_of_a_month_without_a_file_halts_as_that_day_would(self):
        files = {name: data for name, data in self.files.items() if name != "TODAY.MAR"}
        result = run(ARGS, files=files, date=ANOTHER_DAY, environment={"TQTODAY_DATE": "2024-03-10"})
        self.assertEqual(result.exit_code, 0, result.dump())
        self.assertIn("TODAY.MAR not found!", "\n".join(result.rows()))
        self.assertEqual(set(result.files), set(files))

    def test_a_date_that_does_not_exist_is_refused_before_anything_is_done(self):
        earlier = dict(self.files, **board.EARLIER_RUN)
        plain = ["2026-02-30", "2025-02-29", "2024-7-4", "04.07.2024", "tomorrow", "", "2100-01-01", "caf\u00e9"]
        # Control characters and bytes that are no UTF-8 are shown escaped:
        # the message stays one plain line on a terminal and in a log.
        escaped = [("\x1b[2J2024-07-04\n", "\\x1b[2J2024-07-04\\x0a"),
                   ("2024-07-04\r\udce9", "2024-07-04\\x0d\\xe9")]
        for value, shown in [(value, value) for value in plain] + escaped:
            with self.subTest(value=value):
                result = run(ARGS, files=earlier, environment={"TQTODAY_DATE": value})
                self.assertEqual(result.exit_code, PREVIEW_EXIT_CODE, result.dump())
                self.assertEqual(result.stderr.decode(),
                                 "tqtoday: TQTODAY_DATE must be a date in the form YYYY-MM-DD, from 1980-01-01 to "
                                 f"2099-12-31; it is \"{shown}\"\n")
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stream, b"", "something was painted")
                self.assertEqual(result.files, earlier)


if __name__ == "__main__":
    unittest.main()

"""TQTODAY.EXE under wine against the Linux build on the same fixtures: the
same files byte for byte, the same exit code, the same run-time error line,
the same lines of a halt on stderr (each host with its own line end). Both
run without a terminal, as from a nightly job."""

import os
import re
import unittest

import board
from runenv import faked_date_env, program
from tqharness import crlf, user_record
from winruns import (FullDisk, run_in, run_linux, run_windows, run_windows_batch,
                     run_windows_beside_holder, wine_env, WINE)

JULY = "2024-07-04 12:00:00"
MARCH = "2024-03-15 12:00:00"
NEW_YEAR = "2025-01-01 00:00:05"

BOARD = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
WITH_EARLIER_RUN = {**BOARD, **board.EARLIER_RUN}
# The board's name as separate words: wine hands arguments without blanks
# or quotes to the program's command line unchanged.
NIGHTLY = ["/O", "welcome2", "/S", "Tarnwick's", "BBS", "/U"]
DISPLAY_FILES = {"WELCOME2.BBS", "WELCOME2.CLR"}

# The first of January, a Wednesday: weekday reminders and a new month file.
TODAY_JAN = crlf(
    b"S01011801 The union of two kingdoms takes effect.",
    b"R0101    4Wednesday: the chat room opens at eight.",
    b"R0101    5Not a Thursday.",
    b"B01011900 Someone of the century is born.",
    b"S0101    CA line that goes on, and on.",
)

# (what, arguments, files, date, exit code, files the run adds)
CASES = [
    ("the nightly run", NIGHTLY, BOARD, JULY, 0, DISPLAY_FILES),
    ("without the user file", NIGHTLY, {"TODAY.JUL": board.TODAY_JUL}, JULY, 0, DISPLAY_FILES),
    ("a new year's night", ["/o", "today", "/s", "BBS", "/u", "/p", "/a33"],
     {"TODAY.JAN": TODAY_JAN, "TQUSERS.DAT": user_record(b"Jan", b"01/01/80")}, NEW_YEAR, 0,
     {"TODAY.BBS", "TODAY.CLR"}),
    ("the plain file only, into a folder, with the control codes",
     ["/O", "OUT\\today.txt", "/S", "BBS", "/N", "/B", "/C", "/P"],
     {**BOARD, "OUT/README": b"display files\r\n"}, JULY, 0, {"OUT/TODAY.BBS"}),
    ("names and the board in CP437", ["/O", "m\u00fcller", "/S", "Caf\u00e9", "\u2554BBS\u2557", "/U"],
     BOARD, JULY, 0, {"M\u00fcLLER.BBS", "M\u00fcLLER.CLR"}),
    ("no parameters: the usage screen's key wait ends at once", [], BOARD, JULY, 0, set()),
    ("no /O", ["/S", "BBS", "/U"], WITH_EARLIER_RUN, JULY, 0, set()),
    ("no /S", ["/O", "welcome2"], WITH_EARLIER_RUN, JULY, 0, set()),
    ("no TODAY.MAR in March", NIGHTLY, WITH_EARLIER_RUN, MARCH, 0, set()),
    ("everything switched off", ["/O", "w", "/S", "B", "/G/H", "/r"], WITH_EARLIER_RUN, JULY, 0,
     set()),
    ("a display file in a folder that does not exist", ["/O", "NOSUCHDIR\\WELCOME2", "/S", "BBS"],
     BOARD, JULY, 3, set()),
    ("a display file that is a folder", ["/O", "welcome2", "/S", "BBS"],
     {**BOARD, "WELCOME2.BBS/README": b"a folder\r\n"}, JULY, 5, set()),
    ("a user file with a partial record", NIGHTLY,
     {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": user_record(b"Ada", b"07/04/70") + b"\0" * 100},
     JULY, 100, set()),
]


# The directory a halt's line names, where the month files were looked for.
RUN_DIRECTORY = re.compile(rb"(the current directory, ).*?(, which is where)")


def same_directory(stderr):
    return RUN_DIRECTORY.sub(rb"\1DIR\2", stderr)


class SameAsLinux(unittest.TestCase):
    def assertSameRun(self, windows, linux, what):
        self.assertEqual(windows.exit_code, linux.exit_code, f"{what}\nwindows: {windows}\nlinux: {linux}")
        self.assertEqual(windows.stdout, linux.stdout, what)
        # A halt for a missing month file names the directory of the run,
        # which each host names its own way.
        self.assertEqual(same_directory(windows.stderr.replace(b"\r\n", b"\n")), same_directory(linux.stderr), what)
        self.assertEqual(sorted(windows.files), sorted(linux.files), what)
        for name in linux.files:
            self.assertEqual(windows.files[name], linux.files[name], f"{what}: {name}")

    def assertOutcome(self, outcome, files, exit_code, added, what):
        """What the case must give on both hosts, so that two runs that fail
        alike (a wrong date, say) do not pass as equal."""
        self.assertEqual(outcome.exit_code, exit_code, f"{what}: {outcome}")
        self.assertEqual(set(outcome.files) - set(files), added, what)
        # A run that writes its files is silent on stderr; a halt or the usage
        # screen, which nobody sees here, tells it why nothing was written,
        # and a run-time error names the file and what went wrong.
        self.assertEqual(outcome.stderr == b"", bool(added) and exit_code == 0, f"{what}: {outcome}")
        if exit_code in (0,):
            self.assertEqual(outcome.stdout, b"", what)
        else:
            self.assertIsNotNone(board.error_line(exit_code).fullmatch(outcome.stdout),
                                 f"{what}: {outcome.stdout!r}")

    def test_each_case_gives_what_the_linux_build_gives(self):
        for what, args, files, date, exit_code, added in CASES:
            with self.subTest(what):
                linux = run_linux(args, files, date)
                windows = run_windows(args, files, date)
                self.assertOutcome(linux, files, exit_code, added, what)
                self.assertSameRun(windows, linux, what)

    def test_the_nightly_run_writes_the_boards_display_files(self):
        windows = run_windows(NIGHTLY, BOARD, JULY)
        plain, colour = board.display_files(
            board.EVENTS, board.USER_BIRTHDAYS + board.FILE_BIRTHDAYS, board.REMINDERS)
        self.assertEqual(windows.files, {**BOARD, "WELCOME2.BBS": plain, "WELCOME2.CLR": colour})


class DiskFull(unittest.TestCase):
    def test_a_full_disk_is_run_time_error_101_on_both(self):
        if os.geteuid() != 0:
            self.skipTest("mounting the small file system needs root")
        args = ["/O", "welcome2", "/S", "BBS", "/U"]
        outcomes = []
        for argv, env in (([program("TQTODAY"), *args], faked_date_env(JULY)),
                          ([WINE, program("TQTODAY_EXE"), *args], wine_env(JULY))):
            try:
                disk = FullDisk(BOARD)
            except OSError as error:
                self.skipTest(str(error))
            with disk:
                outcomes.append(run_in(disk.path, argv, env))
        linux, windows = outcomes
        self.assertTrue(linux.stdout.startswith(b"Runtime error 101 "), linux)
        self.assertEqual(linux.exit_code, 101)
        self.assertEqual(windows.exit_code, linux.exit_code, windows)
        self.assertEqual(windows.stdout, linux.stdout)
        self.assertEqual(windows.files, linux.files)


class NightlyBatchFile(unittest.TestCase):
    """TQTODAY.EXE started by a batch file under wine's cmd, as the README
    shows it: the board's name in quotes, the exit code tested with IF
    ERRORLEVEL (which holds for that number and every higher one)."""

    BATCH = [
        b"@ECHO OFF",
        b"TQTODAY.EXE %1 /S \"Tarnwick's BBS\" /U",
        b"IF ERRORLEVEL 255 GOTO BREAK",
        b"IF ERRORLEVEL 1 GOTO FAILED",
        b"ECHO TQTODAY done",
        b"GOTO END",
        b":BREAK",
        b"ECHO TQTODAY stopped",
        b"GOTO END",
        b":FAILED",
        b"ECHO TQTODAY failed",
        b":END",
    ]

    def run_batch(self, output_switch):
        lines = [line.replace(b"%1", output_switch) for line in self.BATCH]
        return run_windows_batch(lines, BOARD, JULY)

    def test_a_quoted_board_name_and_a_good_run(self):
        windows = self.run_batch(b"/O welcome2")
        # The Linux shell hands the quotes over as the batch file's command
        # line does: inside the parameters.
        linux = run_linux(["/O", "welcome2", "/S", "\"Tarnwick's", "BBS\"", "/U"], BOARD, JULY)
        self.assertEqual(linux.exit_code, 0)
        self.assertEqual(windows.stdout, b"TQTODAY done\r\n")
        self.assertEqual(windows.files, linux.files)
        self.assertIn(b"Tarnwick's BBS!", windows.files["WELCOME2.BBS"])

    def test_a_run_time_error_reaches_if_errorlevel(self):
        windows = self.run_batch(b"/O NOSUCHDIR\\WELCOME2")
        lines = windows.stdout.split(b"\r\n")
        self.assertIsNotNone(board.error_line(3).fullmatch(lines[0] + b"\r\n"), windows.stdout)
        self.assertEqual(lines[1:], [b"TQTODAY failed", b""])
        self.assertEqual(windows.files, BOARD)


class SharingWithTheBoard(unittest.TestCase):
    """A second Windows process holds the events file and the user file open,
    as the board does; TQTODAY opens both for reading with others allowed to
    read and write."""

    HELD = ["TODAY.JUL", "TQUSERS.DAT"]

    def test_both_files_are_read_while_the_board_has_them_open_for_writing(self):
        linux = run_linux(NIGHTLY, BOARD, JULY)
        for share in ("rw", "r"):
            with self.subTest(share=share):
                windows = run_windows_beside_holder(NIGHTLY, BOARD, JULY, "w", share, self.HELD)
                self.assertEqual(windows.exit_code, 0, windows)
                self.assertEqual(windows.files, linux.files, "the user birthdays come from TQUSERS.DAT")

    def test_files_the_board_holds_alone_are_not_read(self):
        # The user file is then no source, as when it is missing.
        without_users = run_linux(NIGHTLY, {"TODAY.JUL": board.TODAY_JUL}, JULY)
        windows = run_windows_beside_holder(NIGHTLY, BOARD, JULY, "rw", "none", ["TQUSERS.DAT"])
        self.assertEqual(windows.exit_code, 0, windows)
        self.assertEqual(windows.files, {**without_users.files, "TQUSERS.DAT": board.TQUSERS_DAT})
        # The events file: its open fails as a missing file's does, error 3.
        windows = run_windows_beside_holder(NIGHTLY, BOARD, JULY, "rw", "none", ["TODAY.JUL"])
        self.assertEqual(windows.exit_code, 0, windows)
        self.assertEqual(windows.stdout, b"")
        self.assertEqual(windows.files, BOARD, "the run halts before it writes")

    def test_a_display_file_held_against_writers_is_sharing_violation_32(self):
        # A caller's session shows the last night's file, letting others only read.
        files = WITH_EARLIER_RUN
        windows = run_windows_beside_holder(NIGHTLY, files, JULY, "r", "r", ["WELCOME2.BBS"])
        self.assertEqual(windows.exit_code, 32, windows)
        self.assertIsNotNone(board.error_line(32).fullmatch(windows.stdout), windows)
        self.assertEqual(windows.files, files)


if __name__ == "__main__":
    unittest.main()

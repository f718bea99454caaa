"""Display files that cannot be written, or not to their end: the run ends
with the run-time error line and the error number, never with exit code 0;
a display file it may not replace stays as it was, and a ".BBS" file finished
before the failure stays whole."""

import os
import subprocess
import tempfile
import time
import unittest

import processes
import board
from tqharness import Run, crlf, file_modes_bind

BOARD = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
PLAIN, COLOUR = board.display_files(board.EVENTS, board.USER_BIRTHDAYS + board.FILE_BIRTHDAYS,
                                    board.REMINDERS)
OLD_PLAIN = b"HISTORICAL EVENTS ON THIS DATE!\r\nan earlier night\r\n"
OLD_COLOUR = b"\x1b[37;40;1man earlier night\x1b[00;40m\r\n"
PROGRESS = board.progress_lines(with_user_file=True)


def through(last_line):
    """The progress lines of the July board's /U run up to last_line."""
    return PROGRESS[:PROGRESS.index(last_line) + 1]


def read_only(name, data):
    def prepare(path):
        path = os.path.join(path, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o444)
    return prepare


def full_device(name):
    """A display file name that leads to a disk that is always full."""
    return lambda path: os.symlink("/dev/full", os.path.join(path, name))


def directory(name):
    return lambda path: os.mkdir(os.path.join(path, name))


# (what, prepare, files expected afterwards besides the board's, error number,
#  last progress line on the screen, the line on stderr)
CASES = [
    ("the .BBS file read-only", read_only("WELCOME2.BBS", OLD_PLAIN),
     {"WELCOME2.BBS": OLD_PLAIN}, 5, "Reading TODAY.JUL!",
     b"tqtoday: WELCOME2.BBS: access denied (run-time error 5)\n"),
    ("the .CLR file read-only after the .BBS file was written",
     read_only("WELCOME2.CLR", OLD_COLOUR),
     {"WELCOME2.BBS": PLAIN, "WELCOME2.CLR": OLD_COLOUR}, 5, "Writing Reminders to WELCOME2.BBS!",
     b"tqtoday: WELCOME2.CLR: access denied (run-time error 5)\n"),
    ("the .CLR name a directory after the .BBS file was written", directory("WELCOME2.CLR"),
     {"WELCOME2.BBS": PLAIN}, 5, "Writing Reminders to WELCOME2.BBS!",
     b"tqtoday: WELCOME2.CLR: access denied (run-time error 5)\n"),
    ("the .BBS file on a full disk", full_device("WELCOME2.BBS"), {}, 101,
     "Writing Events to WELCOME2.BBS!", b"tqtoday: WELCOME2.BBS: disk full (run-time error 101)\n"),
    ("the .CLR file on a full disk after the .BBS file was written", full_device("WELCOME2.CLR"),
     {"WELCOME2.BBS": PLAIN}, 101, "Writing Events to WELCOME2.CLR!",
     b"tqtoday: WELCOME2.CLR: disk full (run-time error 101)\n"),
]


class DisplayFileFaults(unittest.TestCase):
    def check_error_run(self, result, number, files, last_line, explanation):
        self.assertEqual(result.exit_code, number)
        self.assertIsNotNone(board.error_line(number).fullmatch(result.stdout), result.stdout)
        self.assertEqual(result.stderr, explanation)
        self.assertEqual(result.files, files)
        board.check_lines_below_banner(self, result, through(last_line))

    def test_a_file_that_cannot_be_written_ends_the_run_with_its_error(self):
        for what, prepare, written, number, last_line, explanation in CASES:
            with self.subTest(what):
                with Run(board.NIGHTLY_ARGS, files=BOARD, prepare=prepare) as r:
                    result = r.finish()
                    for name in ("WELCOME2.BBS", "WELCOME2.CLR"):
                        path = os.path.join(r.dir, name)
                        if os.path.islink(path):
                            self.assertEqual(os.readlink(path), "/dev/full", "link replaced")
                        elif name in written and written[name] in (OLD_PLAIN, OLD_COLOUR):
                            self.assertEqual(os.stat(path).st_mode & 0o777, 0o444)
                self.check_error_run(result, number, {**BOARD, **written}, last_line, explanation)

    def test_a_read_only_output_directory_is_access_denied(self):
        if not file_modes_bind():
            self.skipTest("this user writes into directories without write permission (root)")
        with Run(["/O", "OUT\\WELCOME2", "/S", "Tarnwick's", "BBS", "/U"], files=BOARD,
                 prepare=lambda path: os.mkdir(os.path.join(path, "OUT"), 0o555)) as r:
            result = r.finish()
            os.chmod(os.path.join(r.dir, "OUT"), 0o755)
        self.assertEqual(result.exit_code, 5)
        self.assertIsNotNone(board.error_line(5).fullmatch(result.stdout), result.stdout)
        self.assertEqual(result.stderr, b"tqtoday: OUT\\WELCOME2.BBS: access denied (run-time error 5)\n")
        self.assertEqual(result.files, BOARD)
        board.check_lines_below_banner(self, result, through("Reading TODAY.JUL!"))

    def test_a_file_size_limit_is_a_full_disk(self):
        # ulimit -f counts blocks of 512 bytes. The plain file (423 bytes)
        # fits; the colour file is cut at 512, the final write at its close fails.
        self.assertLess(len(PLAIN), 512)
        self.assertGreater(len(COLOUR), 512)
        for blocks, files, last_line, full in [
                (0, {"WELCOME2.BBS": b""}, "Writing Events to WELCOME2.BBS!", b"WELCOME2.BBS"),
                (1, {"WELCOME2.BBS": PLAIN, "WELCOME2.CLR": COLOUR[:512]},
                 "Writing Reminders to WELCOME2.CLR!", b"WELCOME2.CLR")]:
            with self.subTest(blocks=blocks):
                self.check_size_limit_run(blocks, files, last_line, full)

    def check_size_limit_run(self, blocks, files, last_line, full):
        # The preloaded date library writes files of its own when a process
        # starts, which a file-size limit would kill before the program runs;
        # so this run goes without it, on the host's own date, with a board
        # made for that date (the same entries, none bound to a weekday).
        for _ in range(2):
            key, month_file = todays_key_and_month_file()
            today_board = {month_file: todays_month_file(key)}
            with Run(shell=f'unset LD_PRELOAD FAKETIME && ulimit -f {blocks} && exec "$TQTODAY" /O welcome2 '
                           '/S "Tarnwick\'s BBS" /U', files=today_board) as r:
                result = r.finish()
            if todays_key_and_month_file()[0] == key:  # else midnight came between: once more
                break
        progress = [line.replace("TODAY.JUL", month_file) for line in board.progress_lines(with_user_file=False)]
        self.assertEqual(result.exit_code, 101)
        self.assertIsNotNone(board.error_line(101).fullmatch(result.stdout), result.stdout)
        self.assertEqual(result.stderr, b"tqtoday: " + full + b": disk full (run-time error 101)\n")
        self.assertEqual(result.files, {**today_board, **files})
        board.check_lines_below_banner(self, result, progress[:progress.index(last_line) + 1])


MONTH_NAMES = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]


def todays_key_and_month_file():
    """Today's key and month file in UTC, the time zone the runs are given."""
    now = time.gmtime()
    return b"%02d%02d" % (now.tm_mon, now.tm_mday), "TODAY." + MONTH_NAMES[now.tm_mon - 1]


def todays_month_file(key):
    """The July board's entries, as S, B and R lines for today: the display
    files are PLAIN and COLOUR."""
    return crlf(*[b"S" + key + e for e in board.EVENTS],
                *[b"B" + key + e for e in board.USER_BIRTHDAYS + board.FILE_BIRTHDAYS],
                *[b"R" + key + b"     " + e for e in board.REMINDERS])


# A day with so many entries that the plain file outgrows a file system of
# 8 KB: 50 of each kind, each 78 characters long.
def long_entry(kind, number):
    return (b"%s entry %02d " % (kind, number) + b"." * 78)[:78]


BIG_DAY = crlf(*[b"S0704" + long_entry(b"event", n) for n in range(1, 51)],
               *[b"B0704" + long_entry(b"birth", n) for n in range(1, 51)],
               *[b"R0704     " + long_entry(b"reminder", n) for n in range(1, 51)])
BIG_PLAIN, _ = board.display_files([long_entry(b"event", n) for n in range(1, 51)],
                                   [long_entry(b"birth", n) for n in range(1, 51)],
                                   [long_entry(b"reminder", n) for n in range(1, 51)])
SMALL_FS = 8192


def can_mount_a_private_tmpfs():
    """Root, with unshare and the right to mount in a mount namespace of its own."""
    if os.geteuid() != 0:
        return False
    with tempfile.TemporaryDirectory(prefix="tq-e2e-") as directory:
        try:
            probe = processes.run(["unshare", "-m", "sh", "-c",
                                   f"mount -t tmpfs -o size=4k tq-probe {directory}"],
                                  capture_output=True, timeout=10, check=False)
        except (OSError, subprocess.SubprocessError):
            return False
        return probe.returncode == 0


class SmallFileSystem(unittest.TestCase):
    def test_a_full_file_system_mid_file_is_error_101(self):
        if not can_mount_a_private_tmpfs():
            self.skipTest("needs root, for a small tmpfs in a mount namespace (unshare -m)")
        self.assertGreater(len(BIG_PLAIN), SMALL_FS)
        # The file system lives in a mount namespace of the run's own and is
        # gone with it: what was written on it is copied out first.
        shell = (f"unshare -m sh -c 'mount -t tmpfs -o size={SMALL_FS} tq-small OUT || exit 99; "
                 "\"$TQTODAY\" /O OUT\\\\WELCOME2 /S BBS; code=$?; cp OUT/* SEEN/; exit $code'")
        def prepare(path):
            for name in ("OUT", "SEEN"):
                os.mkdir(os.path.join(path, name))
        with Run(shell=shell, files={"TODAY.JUL": BIG_DAY}, prepare=prepare) as r:
            result = r.finish()
        self.assertEqual(result.exit_code, 101, result.stdout)
        self.assertIsNotNone(board.error_line(101).fullmatch(result.stdout), result.stdout)
        self.assertEqual(result.stderr, b"tqtoday: OUT\\WELCOME2.BBS: disk full (run-time error 101)\n")
        self.assertEqual(result.files,
                         {"TODAY.JUL": BIG_DAY, "SEEN/WELCOME2.BBS": BIG_PLAIN[:SMALL_FS]})
        self.assertNotIn(b"WELCOME2.CLR", result.stream)


if __name__ == "__main__":
    unittest.main()

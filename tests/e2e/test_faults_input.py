"""Events and user files that are damaged, odd or out of reach. The run never
hangs or crashes: an events file it cannot open is the halt it foresees, a
user file it cannot open is passed over, and whatever bytes a file holds are
read by the line and record rules into exactly the display files they give."""

import os
import unittest

import board
from tqharness import crlf, file_modes_bind, run, user_record

ARGS = ["/O", "welcome2", "/S", "BBS"]
NO_JULY_FILE = ["Reading Parameters!", "TODAY.JUL not found!", "TODAY.JUL must be in",
                "the same directory as", "TQTODAY.EXE!", "TQTODAY Halting!"]


# --- files a byte map cannot give: made in the run's directory before the start ---

def directory(name):
    return lambda path: os.mkdir(os.path.join(path, name))


def dangling_link(name):
    """A name whose file has vanished: a link to nothing."""
    return lambda path: os.symlink("vanished/" + name, os.path.join(path, name))


def device_link(name, device):
    """A link to a character device: /dev/zero gives bytes for ever, /dev/null
    none; neither is a file on a disk."""
    return lambda path: os.symlink(device, os.path.join(path, name))


def fifo(name):
    """A FIFO no program writes to."""
    return lambda path: os.mkfifo(os.path.join(path, name))


class IdleWriter:
    """A FIFO that a writer holds open and never writes to: a read of it
    would wait for ever."""

    def __init__(self, name):
        self.name = name
        self.fd = None

    def __call__(self, path):
        path = os.path.join(path, self.name)
        os.mkfifo(path)
        self.fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def unreadable(name, data):
    def prepare(path):
        path = os.path.join(path, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0)
    return prepare


def out_of_reach(name, data):
    """(what, prepare, whether it needs file modes to bind) for a file the
    program cannot open."""
    return [("a directory", directory(name), False),
            ("vanished (a link to nothing)", dangling_link(name), False),
            ("a FIFO without a writer", fifo(name), False),
            ("a FIFO whose writer never writes", IdleWriter(name), False),
            ("a link to /dev/zero", device_link(name, "/dev/zero"), False),
            ("a link to /dev/null", device_link(name, "/dev/null"), False),
            ("without read permission", unreadable(name, data), True)]


def run_prepared(test, what, prepare, needs_modes, args, files):
    """The run with the prepared file, or None when this user ignores file
    modes (root) and the case needs them."""
    if needs_modes and not file_modes_bind():
        test.skipTest(f"{what}: this user reads files without read permission (root)")
    try:
        return run(args, files=files, prepare=prepare, timeout=5)
    finally:
        if isinstance(prepare, IdleWriter):
            prepare.close()


class EventsFileOutOfReach(unittest.TestCase):
    def test_is_the_missing_file_halt_and_leaves_the_earlier_files(self):
        for what, prepare, needs_modes in out_of_reach("TODAY.JUL", board.TODAY_JUL):
            with self.subTest(what):
                result = run_prepared(self, what, prepare, needs_modes, ARGS, board.EARLIER_RUN)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                # As for a missing one: one line names the directory.
                self.assertRegex(result.stderr, b"\\Atqtoday: TODAY\\.JUL cannot be opened in the current "
                                                b"directory, [^\\n]*\n\\Z")
                expected = dict(board.EARLIER_RUN)
                if needs_modes:
                    expected["TODAY.JUL"] = None  # still there, unread by the harness too
                self.assertEqual(result.files, expected)
                board.check_lines_below_banner(self, result, NO_JULY_FILE)


def long_line(start, length, fill):
    return start + fill * (length - len(start))


# (what, events file, events, birthdays, reminders): a run without /U
CONTENTS = [
    ("lines far over 255 characters",
     crlf(long_line(b"S0704", 100000, b"a"), b"S0704 after 100000",
          long_line(b"S0704", 255, b"b"), b"S0704 after 255",
          long_line(b"S0704", 256, b"c"), b"S0704 after 256",
          long_line(b"S0704    C", 400, b"d"), long_line(b"R0704     ", 300, b"r")),
     [b"a" * 78, b" after 100000", b"b" * 78, b" after 255", b"c" * 78, b" after 256",
      b"     " + b"d" * 73], [], [b"r" * 78]),
    ("NUL bytes",
     crlf(b"S0704 a\0b\0", b"\0S0704 not a type letter", b"S07\x004 not today's key",
          b"B0704\0\0\0\0C\0continued"),
     [b" a\0b\0"], [b"     \0continued"], []),
    ("bytes above 127",
     crlf(b"S0704 Caf\x82 \xae\xaf \xdb\xb2\xff", b"\xd30704 not an S", b"R0704    \xb7 no weekday",
          b"B0704\xe1\xe1\xe1\xe1\xc3 not a continuation"),
     [b" Caf\x82 \xae\xaf \xdb\xb2\xff"], [b"\xe1\xe1\xe1\xe1\xc3 not a continuation"],
     [b" no weekday"]),
    ("a Ctrl-Z in the middle of a line",
     crlf(b"S0704 before") + b"S0704 cut\x1a here" + crlf(b"", b"S0704 after the mark"),
     [b" before", b" cut"], [], []),
    ("a Ctrl-Z in the part of a long line that is skipped",
     long_line(b"S0704", 300, b"e") + b"\x1a" + crlf(b"", b"S0704 after the mark"),
     [b"e" * 78], [], []),
    ("a Ctrl-Z as the first byte", b"\x1a" + crlf(b"S0704 after the mark"), [], [], []),
    ("LF-only line ends: one long line",
     b"S0704 one\nS0704 two\nR0704     three\n", [b" one\nS0704 two\nR0704     three\n"], [], []),
    ("LF-only line ends: only the first line can match",
     b"S0703 yesterday\nS0704 today\n", [], [], []),
    ("CR-only line ends", b"S0704 one\rS0704 two\rR0704     three", [b" one", b" two"], [],
     [b"three"]),
    ("a file of one byte", b"S", [], [], []),
    ("a file of one line end", b"\r", [], [], []),
    ("an empty file", b"", [], [], []),
]


class EventsFileContents(unittest.TestCase):
    def test_every_byte_is_read_by_the_line_rules(self):
        for what, data, events, birthdays, reminders in CONTENTS:
            with self.subTest(what):
                result = run(ARGS, files={"TODAY.JUL": data})
                self.assertEqual(result.exit_code, 0, result.dump())
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                plain, colour = board.display_files(events, birthdays, reminders)
                self.assertEqual(result.files, {"TODAY.JUL": data, "WELCOME2.BBS": plain,
                                                "WELCOME2.CLR": colour})
                board.check_closing_screen(self, result)


def record(name, birth_date, name_length=None, date_length=None):
    """A user record whose length bytes may say what its texts are not."""
    data = bytearray(user_record(name, birth_date, filler=b"-"))
    if name_length is not None:
        data[0] = name_length
    if date_length is not None:
        data[105] = date_length
    return bytes(data)


DAMAGED_USERS = b"".join([
    record(b"Long Name", b"07/04/70", name_length=255),     # the name runs over the birth date
    record(b"Date Runs Over", b"07/04/70", date_length=255),  # past the record's end
    record(b"No Date", b"07/04/70", date_length=0),
    record(b"", b"07/04/99"),
    record(b"Cut Date", b"07/04/70", date_length=3),        # "07/": a key of two characters
])
DAMAGED_USER_BIRTHDAYS = [b"19XX Long Name" + b"-" * 64, b"19XX Date Runs Over, user of BBS!",
                          b"19XX , user of BBS!"]


class UserFile(unittest.TestCase):
    ARGS = ARGS + ["/U"]

    def test_out_of_reach_is_passed_over(self):
        plain, colour = board.display_files(board.EVENTS, board.FILE_BIRTHDAYS, board.REMINDERS)
        files = {"TODAY.JUL": board.TODAY_JUL}
        for what, prepare, needs_modes in out_of_reach("TQUSERS.DAT", board.TQUSERS_DAT):
            with self.subTest(what):
                result = run_prepared(self, what, prepare, needs_modes, self.ARGS, files)
                self.assertEqual(result.exit_code, 0, result.dump())
                self.assertEqual(result.stdout, b"")
                expected = {**files, "WELCOME2.BBS": plain, "WELCOME2.CLR": colour}
                if needs_modes:
                    expected["TQUSERS.DAT"] = None
                self.assertEqual(result.files, expected)
                self.assertNotIn(b"TQUSERS.DAT", result.stream)
                board.check_closing_screen(self, result)

    def test_length_bytes_that_lie_take_what_the_record_holds(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": DAMAGED_USERS}
        result = run(self.ARGS, files=files)
        self.assertEqual(result.exit_code, 0, result.dump())
        self.assertEqual(result.stdout, b"")
        birthdays = DAMAGED_USER_BIRTHDAYS + board.FILE_BIRTHDAYS
        plain, colour = board.display_files(board.EVENTS, birthdays, board.REMINDERS)
        self.assertEqual(result.files, {**files, "WELCOME2.BBS": plain, "WELCOME2.CLR": colour})

    def test_codes_in_caller_typed_names_never_reach_the_display_files(self):
        # Callers type their names when they sign up; the sysop types the
        # events file, whose ESC sequence and control code stay as they are.
        users = b"".join([
            user_record(b"\x1b[2J\x1b[5;1HEve", b"07/04/70"),
            user_record(b"\x02\x03Mal\x10lory", b"07/04/71"),
            user_record(b"Bob\r\n19XX Fake Line\x7f\t", b"07/04/72"),
            user_record(b"Jos\x82 ~\x80", b"07/04/73"),
        ])
        sysop_line = b"B07041872 The \x1b[5mtown\x10 founder is born."
        month = board.TODAY_JUL.replace(b"B07041872 The town founder is born.", sysop_line)
        files = {"TODAY.JUL": month, "TQUSERS.DAT": users}
        result = run(self.ARGS, files=files)
        self.assertEqual(result.exit_code, 0, result.dump())
        birthdays = [b"19XX [2J[5;1HEve, user of BBS!", b"19XX Mallory, user of BBS!",
                     b"19XX Bob19XX Fake Line, user of BBS!", b"19XX Jos\x82 ~\x80, user of BBS!",
                     b"1872 The \x1b[5mtown\x10 founder is born."]
        plain, colour = board.display_files(board.EVENTS, birthdays, board.REMINDERS)
        self.assertEqual(result.files, {**files, "WELCOME2.BBS": plain, "WELCOME2.CLR": colour})

    def test_too_large_to_address_ends_with_a_seek_error(self):
        # Sparse files whose first record is a birthday of today: the end
        # test cannot say where the file ends, so the run stops there rather
        # than take the file as empty or as only its first records.
        today = user_record(b"Ada", b"07/04/70")
        for what, size in [("2 GiB", 1 << 31), ("4 GiB and one record", (1 << 32) + len(today))]:
            with self.subTest(what):
                def sparse(path, size=size):
                    name = os.path.join(path, "TQUSERS.DAT")
                    with open(name, "wb") as f:
                        f.write(today)
                    try:
                        os.truncate(name, size)
                    except OSError as error:
                        self.skipTest(f"the file system holds no sparse file of {size} bytes: {error}")
                files = {"TODAY.JUL": board.TODAY_JUL, **board.EARLIER_RUN}
                result = run(self.ARGS, files=files, prepare=sparse)
                self.assertEqual(result.exit_code, 156, result.dump())
                self.assertIsNotNone(board.error_line(156).fullmatch(result.stdout), result.stdout)
                self.assertEqual(result.files, {**files, "TQUSERS.DAT": size},
                                 "no display file may be written, nor the user file changed")
                board.check_lines_below_banner(self, result, ["Reading Parameters!", "Reading TQUSERS.DAT!"])

    def test_cut_mid_record_ends_before_any_display_file_is_written(self):
        # Two whole records, one of them today's, then part of a third.
        users = board.TQUSERS_DAT[:2 * 315] + board.TQUSERS_DAT[2 * 315:2 * 315 + 200]
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": users, **board.EARLIER_RUN}
        result = run(self.ARGS, files=files)
        self.assertEqual(result.exit_code, 100)
        self.assertIsNotNone(board.error_line(100).fullmatch(result.stdout), result.stdout)
        self.assertEqual(result.files, files, "the earlier run's display files must stay")
        board.check_lines_below_banner(self, result,
                                       ["Reading Parameters!", "Reading TQUSERS.DAT!"])


if __name__ == "__main__":
    unittest.main()

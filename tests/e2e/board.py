"""What the end-to-end tests share: the screens every run paints, a small
July board, the display files a run must write for given day lists, and the
run-time error line, and the bundled example board."""

import os
import re
import tempfile

import processes
from runenv import program
from tqharness import crlf, example_dir, user_record

# --- screens -------------------------------------------------------------------

BANNER_TITLE = "  >>>>>>>>>>>>>>  TORVANEX BBS TODAY  <<<<<<<<<<<<<<<  "


def check_banner(test, result):
    """Rows 1-8: the 57-wide box from column 1; row 9 empty; white on blue."""
    rows = result.rows()
    test.assertEqual(rows[0][:57], "╔" + "═" * 55 + "╗")
    test.assertEqual(rows[1][:57], "║" + BANNER_TITLE + "║")
    test.assertEqual(rows[2][:57], "║" + " " * 22 + "Version 1.3" + " " * 22 + "║")
    test.assertEqual(rows[3][:57], "║" + " " * 19 + "Tarnwick Software" + " " * 19 + "║")
    for row in rows[4:7]:  # the maker's particulars, worded as the maker likes
        test.assertEqual((row[0], row[56]), ("║", "║"), row)
        test.assertTrue(row[1:56].strip(), row)
    test.assertEqual(rows[7][:57], "╚" + "═" * 55 + "╝")
    for row in rows[:8]:
        test.assertEqual(row[57:], " " * 23, row)
    test.assertEqual(rows[8], " " * 80)
    for row in range(8):
        for column in range(57):
            cell = result.screen.buffer[row][column]
            test.assertEqual((cell.fg, cell.bold, cell.bg), ("white", True, "blue"),
                             f"banner cell at column {column + 1}, row {row + 1}")


CLOSING_TEXTS = [  # (row, column, text) of the closing screen that are fixed
    (7, 23, "TORVANEX BBS TODAY - Version 1.3"),
    (9, 28, "Tarnwick Software"),
    (12, 11, "TORVANEX BBS TODAY is a utility to create display files for"),
    (17, 28, "Tarnwick Software"),
]


def closing_background(column, row):
    """The closing screen's colours: a blue panel with a black shadow on a
    brown field, the rest of the screen black."""
    if 5 <= column <= 75 and 6 <= row <= 21:
        return "blue"
    if 7 <= column <= 77 and 7 <= row <= 22:
        return "black"
    if 3 <= column <= 78 and 5 <= row <= 23:
        return "brown"
    return "black"


def check_closing_screen(test, result):
    rows = result.rows()
    for row, column, text in CLOSING_TEXTS:
        test.assertEqual(rows[row - 1][column - 1:column - 1 + len(text)], text, f"row {row}")
        test.assertEqual(rows[row - 1][:column - 1].strip(), "", f"row {row}")
    for row in (1, 2, 3, 4, 5, 11, 16, 21, 22, 23, 24, 25):
        test.assertEqual(rows[row - 1].strip(), "", f"row {row} should be empty")
    for row in range(13, 16):  # the rest of the description
        test.assertEqual(rows[row - 1][:10].strip(), "", f"row {row}")
        test.assertTrue(rows[row - 1][10:].strip(), f"row {row}")
    for row in range(1, 26):
        for column in range(1, 81):
            cell = result.screen.buffer[row - 1][column - 1]
            background = "black" if cell.bg == "default" else cell.bg
            test.assertEqual(background, closing_background(column, row),
                             f"background at column {column}, row {row}")
            if cell.data != " ":
                test.assertEqual((cell.fg, cell.bold), ("white", False),
                                 f"light gray text at column {column}, row {row}")
    test.assertEqual(result.cursor, (1, 24))


# --- the July board ----------------------------------------------------------------

BOARD_NAME = b"Tarnwick's BBS"

# 2024-07-04 is a Thursday: weekday digit 5.
TODAY_JUL = crlf(
    b"; July on the test board",
    b"S07031863 The day before: not today.",
    b"S07041776 The Declaration of Independence is adopted.",
    b"S0704    CIt is read aloud four days later.",
    b"s0704 A lower-case type letter is never taken.",
    b"B07041872 The town founder is born.",
    b"R0704     Fireworks over the harbour at nine.",
    b"R0704    1Sunday brunch in chat room 1.",
    b"R0704    5Thursday trivia night.",
    b"R0704    CBring a blanket.",
    b"S07051777 The day after: not today.",
    b"B07051900 Not born today.",
)

EVENTS = [b"1776 The Declaration of Independence is adopted.",
          b"     It is read aloud four days later."]
FILE_BIRTHDAYS = [b"1872 The town founder is born."]
REMINDERS = [b"Fireworks over the harbour at nine.", b"Thursday trivia night.", b"Bring a blanket."]

TQUSERS_DAT = b"".join([
    user_record(b"Ada Quillfeather", b"07/04/70", filler=b"\xff"),
    user_record(b"Bert Notoday", b"07/05/70"),
    user_record(b"Cora Twice", b"07-04-85"),
    user_record(b"Dan Short", b"07/0"),
])
USER_BIRTHDAYS = [b"19XX Ada Quillfeather, user of Tarnwick's BBS!",
                  b"19XX Cora Twice, user of Tarnwick's BBS!"]

NIGHTLY_ARGS = ["/O", "welcome2", "/S", "\"Tarnwick's", "BBS\"", "/U"]

# The display files of an earlier night, which a run that halts or fails
# must leave as they are.
EARLIER_RUN = {"WELCOME2.BBS": b"HISTORICAL EVENTS ON THIS DATE!\r\nan earlier night\r\n",
               "WELCOME2.CLR": b"\x1b[37;40;1man earlier night\x1b[00;40m\r\n"}


def progress_lines(with_user_file):
    """The progress lines of a /U run of the July board, in order."""
    lines = ["Reading Parameters!"]
    if with_user_file:
        lines.append("Reading TQUSERS.DAT!")
    lines.append("Reading TODAY.JUL!")
    for extension in (".BBS", ".CLR"):
        for text in ("Writing Events to ", "Writing User Birthdates to ",
                     "Writing Birthdates to ", "Writing Reminders to "):
            lines.append(f"{text}WELCOME2{extension}!")
    return lines


# --- display files -------------------------------------------------------------------

CRLF = b"\r\n"
HEADING_COLOR = b"\x1b[37;40;1m"
RESET_COLOR = b"\x1b[00;40m"
SECTIONS = [b"HISTORICAL EVENTS ON THIS DATE!", b"BIRTHDAYS ON THIS DATE!", b"DAILY REMINDER!"]


def display_files(events, birthdays, reminders, body_color=b"36"):
    """The plain and the colour file for the three lists (no control codes):
    each non-empty section its heading and an underline of as many asterisks,
    one line per entry, CR LF line ends; the sections after the first behind
    an empty line; in the colour file the heading colour in front of heading
    and underline, the entry colour in front of each entry and the reset
    behind the section's last entry."""
    entry_color = b"\x1b[" + body_color + b";40;1m"
    plain = colour = b""
    for number, (heading, entries) in enumerate(zip(SECTIONS, (events, birthdays, reminders))):
        if not entries:
            continue
        if number > 0:
            plain += CRLF
            colour += CRLF
        underline = b"*" * len(heading)
        plain += heading + CRLF + underline + CRLF + b"".join(e + CRLF for e in entries)
        colour += HEADING_COLOR + heading + CRLF + HEADING_COLOR + underline + CRLF
        colour += CRLF.join(entry_color + e for e in entries) + RESET_COLOR + CRLF
    return plain, colour


def check_lines_below_banner(test, result, lines):
    """The banner, then from row 10 exactly these lines and nothing else, the
    cursor at the start of the row behind them: the screen a run that ends
    before its closing screen leaves."""
    check_banner(test, result)
    rows = [row.rstrip() for row in result.rows()[9:]]
    test.assertEqual(rows, lines + [""] * (16 - len(lines)), result.dump())
    test.assertEqual(result.cursor, (1, 10 + len(lines)))


# --- the run-time error line ------------------------------------------------------

def month_file_directory_line(month_file, directory):
    """The standard error's line of a halt for a missing month file, which
    names the directory it was looked for in: the run's, as the host has it."""
    return (f"tqtoday: {month_file} cannot be opened in the current directory, {os.path.realpath(directory)}, "
            "which is where the month files are read from (not the directory that holds the program)")


def error_line(number):
    """The run-time error line of error `number`, CR LF included."""
    return re.compile(b"Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n" % number)


# --- the bundled example board -------------------------------------------------

def example_board_files():
    """The example board's files as `make run` sets them up: the events files
    and TQUSERS.DAT made from users.txt by make_userfile."""
    files = {}
    source = example_dir()
    for name in sorted(os.listdir(source)):
        if name.startswith("TODAY."):
            with open(os.path.join(source, name), "rb") as f:
                files[name] = f.read()
    with tempfile.TemporaryDirectory(prefix="tq-e2e-users-") as scratch:
        output = os.path.join(scratch, "TQUSERS.DAT")
        processes.run([program("MAKE_USERFILE"), os.path.join(source, "users.txt"), output],
                      check=True, timeout=10)
        with open(output, "rb") as f:
            files["TQUSERS.DAT"] = f.read()
    assert len(files) == 13 and len(files["TQUSERS.DAT"]) % 315 == 0, sorted(files)
    return files

"""The four foreseen failures: their lines, the halting line, exit code 0,
and the display files of an earlier run left as they were."""

import unittest

import board
from tqharness import run

NO_OUTPUT_NAME = ["No output file name given!", "You must give an output file",
                  "name in a command line parameter!", "EXAMPLE: C>TQTODAY /O \"WELCOME2\""]
NO_BOARD_NAME = ["Your Bulletin Board name was not given!", "You must give the name of your Bulletin",
                 "Board in a command line parameter!", "EXAMPLE: C>TQTODAY /S \"Tarnwick's BBS\""]
NO_MARCH_FILE = ["TODAY.MAR not found!", "TODAY.MAR must be in", "the same directory as",
                 "TQTODAY.EXE!"]
NOTHING_SELECTED = ["There is nothing to write!", "You have everything switched off!"]

JULY = "2024-07-04 12:00:00"
MARCH = "2024-03-15 12:00:00"

BOARD = {"TODAY.JUL": board.TODAY_JUL, "TODAY.APR": board.TODAY_JUL.replace(b"0704", b"0415"),
         "TQUSERS.DAT": board.TQUSERS_DAT}

# (what, arguments, date, lines of the kind)
CASES = [
    ("no /O", ["/S", "Tarnwick's", "BBS", "/U"], JULY, NO_OUTPUT_NAME),
    ("neither /O nor /S", ["welcome2"], JULY, NO_OUTPUT_NAME),
    ("/O as the last parameter", ["/S", "BBS", "/O"], JULY, NO_OUTPUT_NAME),
    ("/O with a name of a period and an extension", ["/O", ".BBS", "/S", "BBS"], JULY, NO_OUTPUT_NAME),
    ("no /S", ["/O", "welcome2", "/U"], JULY, NO_BOARD_NAME),
    ("/S followed by a switch", ["/O", "welcome2", "/S", "/U"], JULY, NO_BOARD_NAME),
    ("/S with quotes only", ["/O", "welcome2", "/S", "\"", "\"\""], JULY, NO_BOARD_NAME),
    ("no TODAY.MAR in March", ["/O", "welcome2", "/S", "BBS", "/U"], MARCH, NO_MARCH_FILE),
    ("no TODAY.MAR, everything off", ["/O", "welcome2", "/S", "BBS", "/G", "/H", "/R"], MARCH,
     NO_MARCH_FILE),
    ("everything off", ["/O", "welcome2", "/S", "BBS", "/G/H", "/r"], JULY, NOTHING_SELECTED),
]


class ErrorHalts(unittest.TestCase):
    def test_each_halt_explains_and_ends_with_0(self):
        files = {**BOARD, **board.EARLIER_RUN}
        for what, args, date, lines in CASES:
            with self.subTest(what):
                directories = []
                result = run(args, files=files, date=date, prepare=directories.append)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                # Only a missing month file adds a line here, naming the
                # directory; the halts for names have no parameter written
                # like a switch.
                where = (board.month_file_directory_line("TODAY.MAR", directories[0]) + "\n"
                         if lines is NO_MARCH_FILE else "")
                self.assertEqual(result.stderr.decode(), where)
                self.assertEqual(result.files, files, "a file was created or changed")
                board.check_banner(self, result)
                expected = ["Reading Parameters!", *lines, "TQTODAY Halting!"]
                rows = [row.rstrip() for row in result.rows()[9:]]
                self.assertEqual(rows, expected + [""] * (16 - len(expected)), result.dump())
                self.assertEqual(result.cursor, (1, 10 + len(expected)))
                self.assertEqual(result.stream.count(b"\x07"), 1, "one bell")
                self.assertGreater(result.stream.index(b"\x07"), result.stream.rindex(b"Halting!"))
                self.assertNotIn(b"Reading TQUSERS.DAT!", result.stream)


SWITCHES_START = ("; TQTODAY's switches start with \"/\", as in /O WELCOME2 /S Tarnwick's BBS "
                  "(man tqtoday lists them)")
NO_OUTPUT_WHY = "tqtoday: no output file name was given: "
NO_BOARD_WHY = "tqtoday: no board name was given: "


class WhatTheSwitchesDidNotTake(unittest.TestCase):
    """The screens stay as they are; the standard error adds one line for
    each thing the switches did not take as the sysop meant it, the same
    with a terminal and without one."""

    def check(self, args, lines, expected_stderr, files=None):
        files = {**BOARD, **board.EARLIER_RUN} if files is None else files
        for terminal in (True, False):
            with self.subTest(args=args, terminal=terminal):
                result = run(args, files=files, date=JULY, terminal=terminal)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                screen_lines = [] if terminal else [line + "\n" for line in lines]
                self.assertEqual(result.stderr.decode(), "".join(screen_lines) + "".join(
                    line + "\n" for line in expected_stderr))
                if terminal and lines:
                    rows = [row.rstrip() for row in result.rows()[9:]]
                    self.assertEqual(rows[1:len(lines) + 1], lines, result.dump())
                if lines:
                    self.assertEqual(result.files, files, "a halt changed a file")
        return result

    def test_a_halt_for_a_missing_name_names_what_looks_like_a_switch(self):
        cases = [
            (["-O", "WELCOME2", "-S", "\"My", "Board\"", "-U"], NO_OUTPUT_NAME,
             NO_OUTPUT_WHY + "-O, -S and -U look like switches but are none"),
            (["/0", "WELCOME2", "/S", "BBS"], NO_OUTPUT_NAME, NO_OUTPUT_WHY + "/0 looks like a switch but is none"),
            # The words of the board's name are its own, dashes and all.
            (["/S", "-=Dragon=-", "BBS", "/U", "-O", "welcome2"], NO_OUTPUT_NAME,
             NO_OUTPUT_WHY + "-O looks like a switch but is none"),
            (["/O", "welcome2", "-s", "\x1b[2J"], NO_BOARD_NAME,
             NO_BOARD_WHY + "-s looks like a switch but is none"),
        ]
        for args, lines, line in cases:
            self.check(args, lines + ["TQTODAY Halting!"], [line + SWITCHES_START])

    def test_help_halts_as_it_always_did_and_points_to_the_manual(self):
        self.check(["--help"], NO_OUTPUT_NAME + ["TQTODAY Halting!"],
                   [NO_OUTPUT_WHY + "--help looks like a switch but is none" + SWITCHES_START])

    def test_an_unknown_switch_is_still_ignored_and_said_so(self):
        result = self.check(["/O", "welcome2", "/S", "BBS", "/Y", "/u/x"], [],
                            ["tqtoday: /Y and /x are no switches of TQTODAY, so they were ignored"], files=BOARD)
        self.assertIn("WELCOME2.BBS", result.files)

    def test_an_output_path_with_slashes_says_which_switches_they_set(self):
        path = "sub/board/WELCOME2"
        line = ("tqtoday: the output name sub/board/WELCOME2 also set the switch /B, as TQTODAY takes every "
                "slash followed by a letter for a switch; write the name with backslashes, sub\\board\\WELCOME2, "
                "or run tqtoday in the board's directory and give /O WELCOME2")
        files = {**BOARD, "sub/board/.keep": b""}
        for terminal in (True, False):
            with self.subTest(terminal=terminal):
                result = run(["/O", path, "/S", "BBS"], files=files, date=JULY, terminal=terminal)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stderr.decode(), line + "\n")
                # What the line warns of: /B put a ^B at the top of the file.
                self.assertTrue(result.files["sub/board/WELCOME2.BBS"].startswith(b"\x02"))


if __name__ == "__main__":
    unittest.main()

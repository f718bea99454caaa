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
                result = run(args, files=files, date=date)
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.files, files, "a file was created or changed")
                board.check_banner(self, result)
                expected = ["Reading Parameters!", *lines, "TQTODAY Halting!"]
                rows = [row.rstrip() for row in result.rows()[9:]]
                self.assertEqual(rows, expected + [""] * (16 - len(expected)), result.dump())
                self.assertEqual(result.cursor, (1, 10 + len(expected)))
                self.assertEqual(result.stream.count(b"\x07"), 1, "one bell")
                self.assertGreater(result.stream.index(b"\x07"), result.stream.rindex(b"Halting!"))
                self.assertNotIn(b"Reading TQUSERS.DAT!", result.stream)


if __name__ == "__main__":
    unittest.main()

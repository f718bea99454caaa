"""The bundled example board on two days, as `make run` runs it."""

import re
import unittest

import board
from tqharness import run

ESC_SEQUENCE = re.compile(rb"\x1b\[[0-9;]*m")


class ExampleBoard(unittest.TestCase):
    """The bundled example board, as `make run` runs it."""

    ARGS = ["/O", "WELCOME2", "/S", "Example", "Board", "BBS", "/U"]
    # (date, entries that must be there, entries that must not)
    DAYS = [
        ("2024-07-04 12:00:00",  # a Thursday
         [b"1776 The Declaration of Independence is adopted in Philadelphia.",
          b"     It is first read aloud to the public in Philadelphia four days later.",
          b"19XX Marta Quillfeather, user of Example Board BBS!",
          b"Happy Fourth of July! Downloads are free all day."],
         [b"Sysop's Monday maintenance", b"Saturday night trivia", b"observed tomorrow"]),
        ("2024-12-22 12:00:00",  # a Sunday
         [b"1808 Beethoven's Fifth and Sixth Symphonies are first played in Vienna.",
          b"19XX Yolanda Frostbeard, user of Example Board BBS!",
          b"Vote for your favourite screen in Bulletin 9 until the 31st.",
          b"Fourth Sunday of Advent: the sysop's family is online for carols."],
         [b"Board holiday party", b"Sysop's Monday maintenance", b"double-time day"]),
    ]

    @classmethod
    def setUpClass(cls):
        cls.files = board.example_board_files()

    def test_writes_both_files_with_all_sections(self):
        for date, present, absent in self.DAYS:
            with self.subTest(date=date):
                result = run(self.ARGS, files=self.files, date=date)
                self.assertEqual(result.exit_code, 0, result.dump())
                self.assertEqual(result.stdout, b"")
                self.assertEqual(set(result.files), set(self.files) | {"WELCOME2.BBS", "WELCOME2.CLR"})
                plain = result.files["WELCOME2.BBS"]
                colour = result.files["WELCOME2.CLR"]
                for heading in board.SECTIONS:
                    underline = b"*" * len(heading)
                    self.assertIn(heading + b"\r\n" + underline + b"\r\n", plain)
                    self.assertIn(board.HEADING_COLOR + heading + b"\r\n" + board.HEADING_COLOR
                                  + underline + b"\r\n", colour)
                lines = plain.split(b"\r\n")
                for entry in present:
                    self.assertIn(entry, lines)
                for text in absent:
                    self.assertNotIn(text, plain)
                self.assertEqual(ESC_SEQUENCE.sub(b"", colour), plain,
                                 "both files carry the same lines")
                self.assertEqual(colour.count(board.RESET_COLOR), 3)
                board.check_closing_screen(self, result)


if __name__ == "__main__":
    unittest.main()

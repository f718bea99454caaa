"""The screen on any terminal: one smaller than 80 x 25 shows the top-left
part of the screen, clipped at its edges, nothing wrapped or scrolled, and
drawn anew when it is resized during a key wait; a terminal that cannot move
its cursor (TERM=dumb) gets no escape sequence, only the screen's rows as
plain text at the key wait and at the end."""

import re
import unittest

import board
from tqharness import Run, run

SMALL_SIZES = [(60, 20), (80, 24)]
CURSOR_MOVE = re.compile(rb"\x1b\[(\d+);(\d+)H")


def clipped(rows, columns, lines):
    return [row[:columns] for row in rows[:lines]]


def plain_text_rows(rows):
    """The screen's rows as a plain terminal gets them: trailing blanks and
    the blank rows at the bottom left out."""
    lines = [row.rstrip() for row in rows]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def usage_screen():
    """The usage screen at its key wait on an 80 x 25 terminal."""
    with Run([]) as usage:
        usage.wait_for_key_read()
        rows = list(usage.screen.display)
        usage.type(b"x")
        usage.finish()
    return rows


class SmallTerminal(unittest.TestCase):
    FILES = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}

    def test_the_nightly_run_is_clipped_at_the_terminals_edges(self):
        full = run(board.NIGHTLY_ARGS, files=self.FILES)
        self.assertEqual(full.exit_code, 0, full.dump())
        for columns, lines in SMALL_SIZES:
            with self.subTest(size=(columns, lines)):
                small = run(board.NIGHTLY_ARGS, files=self.FILES, columns=columns, rows=lines)
                self.assertEqual(small.exit_code, 0, small.dump())
                self.assertEqual(small.files, full.files)
                self.assertEqual(small.rows(), clipped(full.rows(), columns, lines))
                for row, column in CURSOR_MOVE.findall(bytes(small.stream)):
                    self.assertLessEqual((int(row), int(column)), (lines, columns))
                    self.assertLessEqual(int(column), columns)

    def test_a_resize_during_the_key_wait_draws_the_screen_anew(self):
        full = usage_screen()
        with Run([], columns=60, rows=20) as small:
            small.wait_for_key_read()
            self.assertEqual(list(small.screen.display), clipped(full, 60, 20))
            small.resize(80, 25)
            self.assertEqual(list(small.screen.display), full)
            small.resize(50, 12)
            self.assertEqual(list(small.screen.display), clipped(full, 50, 12))
            small.type(b"x")
            result = small.finish()
        self.assertEqual(result.exit_code, 0)


class PlainTerminal(unittest.TestCase):
    def test_a_dumb_terminal_gets_the_rows_as_text_and_no_escape_sequence(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
        full = run(board.NIGHTLY_ARGS, files=files)
        for term in ["dumb", "unknown", ""]:
            with self.subTest(term=term):
                result = run(board.NIGHTLY_ARGS, files=files, environment={"TERM": term})
                self.assertEqual(result.exit_code, 0, result.dump())
                self.assertEqual(result.files, full.files)
                self.assertNotIn(b"\x1b", result.stream)
                # The end of the run: the closing screen, once.
                shown = bytes(result.stream).decode().replace("\r\n", "\n")
                self.assertEqual(shown, "".join(line + "\n" for line in plain_text_rows(full.rows())))

    def test_a_dumb_terminal_gets_the_usage_screen_at_the_key_wait(self):
        full = usage_screen()
        with Run([], environment={"TERM": "dumb"}) as plain:
            plain.wait_for_key_read()
            shown = bytes(plain.stream).decode().replace("\r\n", "\n")
            self.assertEqual(shown, "".join(line + "\n" for line in plain_text_rows(full)))
            plain.type(b"x")
            result = plain.finish()
        self.assertEqual(result.exit_code, 0)
        self.assertNotIn(b"\x1b", result.stream)


if __name__ == "__main__":
    unittest.main()

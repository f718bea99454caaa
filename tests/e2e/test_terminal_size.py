"""The screen on any terminal: one smaller than 80 x 25 shows the left part
of the screen, clipped at its right edge, nothing wrapped, and as many rows
as it has: the first ones while the cursor stands in them, else those that
end with the cursor's row, so the line that waits for a key stays in view;
it is drawn anew when it is resized during a key wait. After the run the
cursor stands at the start of a line. Without a controlling terminal (su,
setsid) the screen goes to the terminal that stderr is, never to stdout. A
terminal that cannot move its cursor (TERM=dumb) gets no escape sequence,
only the screen's rows as plain text at the key wait and at the end."""

import re
import unittest

import board
from tqharness import Run, run

SMALL_SIZES = [(60, 20), (80, 24)]
CURSOR_MOVE = re.compile(rb"\x1b\[(\d+);(\d+)H")


def clipped(rows, columns, lines, cursor_row=1):
    """What a terminal of columns x lines shows of the screen's rows, with the
    screen's cursor on cursor_row."""
    top = max(0, cursor_row - lines)
    return [row[:columns] for row in rows[top:top + lines]]


def plain_text_rows(rows):
    """The screen's rows as a plain terminal gets them: trailing blanks and
    the blank rows at the bottom left out."""
    lines = [row.rstrip() for row in rows]
    while lines and not lines[-1]:
        lines.pop()
    return lines


PROMPT = "Press your favorite key to continue..."
PROMPT_ROW = 23
CLOSING_CURSOR_ROW = 24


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
                self.assertEqual(small.rows(), clipped(full.rows(), columns, lines, CLOSING_CURSOR_ROW))
                for row, column in CURSOR_MOVE.findall(bytes(small.stream)):
                    self.assertLessEqual(int(row), lines)
                    self.assertLessEqual(int(column), columns)

    def test_the_key_prompt_stays_in_view_and_the_shell_starts_a_line_below_it(self):
        full = usage_screen()
        for columns, lines in [(60, 20), (80, 12), (80, 25)]:
            with self.subTest(size=(columns, lines)):
                with Run([], columns=columns, rows=lines) as small:
                    small.wait_for_key_read()
                    self.assertEqual(list(small.screen.display), clipped(full, columns, lines, PROMPT_ROW))
                    prompt_row = min(PROMPT_ROW, lines)
                    self.assertTrue(small.screen.display[prompt_row - 1].startswith(PROMPT))
                    self.assertEqual((small.screen.cursor.x + 1, small.screen.cursor.y + 1),
                                     (len(PROMPT) + 2, prompt_row))
                    small.type(b"x")
                    result = small.finish()
                self.assertEqual(result.exit_code, 0)
                # The cursor at the start of the line below the prompt (the
                # terminal scrolled by one when the prompt was at its bottom).
                below = prompt_row + 1 if prompt_row < lines else lines
                self.assertEqual(result.cursor, (1, below))
                self.assertTrue(result.rows()[below - 2].startswith(PROMPT), result.dump())
                self.assertEqual(result.rows()[below - 1].strip(), "")

    def test_a_resize_during_the_key_wait_draws_the_screen_anew(self):
        full = usage_screen()
        with Run([], columns=60, rows=20) as small:
            small.wait_for_key_read()
            self.assertEqual(list(small.screen.display), clipped(full, 60, 20, PROMPT_ROW))
            small.resize(80, 25)
            self.assertEqual(list(small.screen.display), full)
            small.resize(50, 12)
            self.assertEqual(list(small.screen.display), clipped(full, 50, 12, PROMPT_ROW))
            small.type(b"x")
            result = small.finish()
        self.assertEqual(result.exit_code, 0)


class NoControllingTerminal(unittest.TestCase):
    """As under su USER -c or setsid: a session without a controlling
    terminal whose stdin and stderr are still the sysop's terminal."""

    def test_the_usage_screen_shows_on_stderrs_terminal_and_waits_for_its_key(self):
        full = usage_screen()
        with Run([], terminal="stderr") as detached:
            detached.wait_for_key_read()
            self.assertEqual(list(detached.screen.display), full)
            self.assertTrue(detached.stays_running(0.3), "ended without a key")
            detached.type(b"x")
            result = detached.finish()
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.cursor, (1, PROMPT_ROW + 1))

    def test_the_nightly_run_shows_its_screens_there_and_nothing_on_stdout(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
        full = run(board.NIGHTLY_ARGS, files=files)
        detached = run(board.NIGHTLY_ARGS, files=files, terminal="stderr")
        self.assertEqual(detached.exit_code, 0, detached.dump())
        self.assertEqual(detached.stdout, b"")
        self.assertEqual(detached.files, full.files)
        self.assertEqual(detached.rows(), full.rows())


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

"""Started without parameters: banner, usage screen, one key ends the run."""

import time
import unittest

import board
from tqharness import Run

USAGE = [
    "You did NOT execute TQTODAY with command line parameters.  The below command",
    "line parameters are necessary for TQTODAY to run.  Read the manual for a list",
    "of other command line parameters that work with TQTODAY!",
    "",
    "/O FILENAME - The /O FILENAME switch tells TQTODAY.EXE the name of the file",
    "   that you wish to create and must be used or TQTODAY will not run.  Example:",
    "",
    "   C>TQTODAY /O WELCOME2 - This configuration will create a WELCOME2.BBS/.CLR",
    "   in the directory in which TQTODAY.EXE resides.",
    "",
    "/S BULLETIN BOARD NAME - The /S \"BULLETIN BOARD NAME\" switch tells TQTOAY.EXE",
    "   the name of your Bulletin Board and must be used or TQTODAY will not run.",
    "",
    "Press your favorite key to continue... ",
]
PROMPT = USAGE[-1]

# (what is typed, what the terminal still holds afterwards)
KEYS = [
    (b"x", b""),
    (b"\r", b""),
    (b"\x03", b""),            # Ctrl-C is a key here, not a break
    (b"\x1b[A", b""),          # up arrow: 0, then its scan code
    (b"\x1bOB", b""),          # down arrow as a terminal in application mode sends it
    (b"\x1bOP", b""),          # F1
    (b"\x1b[15~", b""),        # F5
    (b"\x1b[Ax", b"x"),        # the arrow's bytes are read, and nothing after them
]


class UsageScreen(unittest.TestCase):
    def check_usage_screen(self, result):
        board.check_banner(self, result)
        rows = result.rows()
        for number, text in enumerate(USAGE, start=10):
            self.assertEqual(rows[number - 1], text.ljust(80), f"row {number}")
        self.assertEqual(rows[23:], [" " * 80] * 2)
        # After the run the cursor stands at the start of the line below the
        # prompt, where the shell's prompt goes.
        self.assertEqual(result.cursor, (1, 24))

    def test_waits_for_one_key_and_ends_with_0(self):
        for keys, left in KEYS:
            with self.subTest(keys=keys):
                with Run([]) as run:
                    run.wait_for_key_read()
                    if keys == b"x":  # it really waits
                        self.assertTrue(run.stays_running(0.3), "ended without a key")
                    waiting = list(run.screen.display)
                    typed = time.monotonic()
                    run.type(keys)
                    result = run.finish()
                self.assertLess(time.monotonic() - typed, 3.0, "the key did not end the run")
                self.assertEqual(result.exit_code, 0)
                self.check_usage_screen(result)
                self.assertEqual(result.rows(), waiting, "the key changed the screen")
                self.assertEqual(result.unread_input, left)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.files, {})
                self.assertNotIn(b"\x07", result.stream)

    def test_key_typed_before_the_prompt_ends_the_wait_at_once(self):
        with Run([], type_ahead=b"q") as run:
            result = run.finish()
        self.assertEqual(result.exit_code, 0)
        self.check_usage_screen(result)
        self.assertEqual(result.unread_input, b"")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.files, {})

    def test_leaves_the_files_of_the_directory_alone(self):
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT,
                 "WELCOME2.BBS": b"old plain\r\n", "WELCOME2.CLR": b"old colour\r\n"}
        with Run([], files=files) as run:
            run.wait_for_key_read()
            run.type(b" ")
            result = run.finish()
        self.assertEqual(result.exit_code, 0)
        self.check_usage_screen(result)
        self.assertEqual(result.files, files)


if __name__ == "__main__":
    unittest.main()

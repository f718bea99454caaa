"""Names that the companion tools show in their messages, made hostile: ESC
sequences, a line end, a BEL, bytes that are no UTF-8 and a backslash. Each
reaches a message by one of its paths (a calendar named on the command
line, an #include inside a calendar, --into, --kind, an option's name,
TMPDIR, the month file's path in the advice to convert it, tqcheck's
operand); every line the tools write stays one plain line, with the name
escaped (\\xNN) exactly once. POSIX: the names hold bytes that Windows
refuses in a file name.
"""

import os
import subprocess
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 60

# (what, the name's bytes, how a message shows it)
NAMES = [
    ("ESC sequences", b"\x1b[2J\x1b]0;pwned\x07x", "\\x1b[2J\\x1b]0;pwned\\x07x"),
    ("a line end that would forge a line", b"x\nfake line", "x\\x0afake line"),
    ("a BEL", b"bell\x07", "bell\\x07"),
    ("bytes that are no UTF-8 beside UTF-8", b"\xff\xfecaf\xc3\xa9", "\\xff\\xfecaf\u00e9"),
    ("a backslash, escaped once", b"a\\x1b", "a\\x5cx1b"),
    ("a C1 control (CSI)", b"c1\xc2\x9b2J", "c1\\xc2\\x9b2J"),
]

JULY_ENTRY = b"07/04\tIndependence Day\n"
OTHER_LINE = b"this line is no entry\n"


def program(name):
    return runenv.program(name)


def run(argv, cwd, env=None):
    return processes.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=RUN_TIMEOUT)


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "file names that only the POSIX host allows")
class HostileNames(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.work = os.fsencode(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def assertPlainLines(self, output, what):
        """Each line is valid UTF-8 without a control character, and the
        output ends with a line end."""
        self.assertTrue(output.endswith(b"\n"), (what, output))
        for line in output[:-1].split(b"\n"):
            text = line.decode("utf-8")  # fails on bytes that are no UTF-8
            controls = [c for c in text if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F]
            self.assertEqual(controls, [], (what, line))

    def assertShows(self, done, stream, expected, what):
        output = getattr(done, stream)
        self.assertPlainLines(output, what)
        self.assertIn(expected, output.decode().splitlines(), (what, done))

    def test_every_name_in_a_message_is_escaped_once(self):
        tqimport, tqcheck = program("TQIMPORT"), program("TQCHECK")
        self.write(b"plain.cal", JULY_ENTRY)
        for what, name, shown in NAMES:
            with self.subTest(what):
                calendar = name + b".cal"
                self.write(calendar, JULY_ENTRY + OTHER_LINE)
                done = run([tqimport, "--into", "no-such-board", calendar], self.work)
                self.assertShows(done, "stdout", f"{shown}.cal: 1 entry, 0 continuation lines, 0 comment lines; "
                                 "skipped: 0 lines in other date forms, 0 preprocessor lines, 1 other line", what)
                self.assertShows(done, "stderr", f"{shown}.cal:2: skipped: no date and tab at its start", what)

                done = run([tqimport, name + b"-missing.cal"], self.work)
                self.assertShows(done, "stderr", f"tqimport: {shown}-missing.cal: cannot read "
                                 "(DOS error 2: file not found); no month file changed", what)

                done = run([tqimport, "--into", name, b"plain.cal"], self.work)
                self.assertShows(done, "stderr", f"tqimport: {shown}: the board's directory does not exist",
                                 what)

                done = run([tqimport, "--kind", name, b"plain.cal"], self.work)
                self.assertShows(done, "stderr", f"tqimport: --kind: takes S, B or R, not {shown}", what)

                done = run([tqimport, b"--" + name, b"plain.cal"], self.work)
                self.assertShows(done, "stderr", f"tqimport: --{shown}: unknown option", what)

                env = dict(os.environ, TMPDIR=os.fsdecode(self.path(b"none", name)))
                done = run([tqimport, b"plain.cal"], self.work, env)
                self.assertShows(done, "stderr", "tqimport: cannot keep the calendars' entries in a temporary file "
                                 f"in {self.tmp.name}/none/{shown} (DOS error 2: file not found); "
                                 "no month file changed", what)

                self.write(calendar, JULY_ENTRY)
                done = run([tqcheck, calendar, name + b"-missing"], self.work)
                self.assertShows(done, "stdout", f"{shown}.cal:1: warning: LF-only line ends: the whole file reads "
                                 "as one line", what)
                self.assertShows(done, "stdout", f"{shown}.cal: 1 line; entries: 0 S, 0 B, 0 R; no month checked "
                                 "(the name is not TODAY.JAN to TODAY.DEC)", what)
                self.assertShows(done, "stderr", f"tqcheck: {shown}-missing: cannot read "
                                 "(DOS error 2: file not found)", what)

    def test_include_names_from_inside_a_calendar_are_escaped(self):
        tqimport = program("TQIMPORT")
        # A line holds no line end: those names are left out here.
        for what, name, shown in [case for case in NAMES if b"\n" not in case[1]]:
            with self.subTest(what):
                self.write(b"outer.cal", b'#include "' + name + b'-none"\n')
                done = run([tqimport, b"outer.cal"], self.work)
                self.assertShows(done, "stderr", f"tqimport: outer.cal:1: cannot include {shown}-none (not found "
                                 "beside it or in /usr/share/calendar); no month file changed", what)

                # One that is there: its lines passed over name it by its path.
                self.write(name + b".inc", OTHER_LINE)
                self.write(b"outer.cal", b'#include "' + name + b'.inc"\n' + JULY_ENTRY)
                done = run([tqimport, "--into", "no-such-board", b"outer.cal"], self.work)
                self.assertShows(done, "stderr", f"{shown}.inc:1: skipped: no date and tab at its start", what)

    def test_the_advice_to_convert_a_month_file_names_it_in_a_word_the_shell_reads_back(self):
        tqimport = program("TQIMPORT")
        self.write(b"plain.cal", JULY_ENTRY)
        # The hostile names in $'...' with their escapes; names that show as
        # they are, in '...' when the shell needs them quoted.
        words = [(what, name, "$'" + shown + "/TODAY.JUL'") for what, name, shown in NAMES] + [
            ("a blank", b"my board", "'my board/TODAY.JUL'"),
            ("an apostrophe", b"sysop's board", "'sysop'\\''s board/TODAY.JUL'"),
            ("a dollar and a star", b"$HOME*", "'$HOME*/TODAY.JUL'"),
            ("nothing the shell reads otherwise", b"board-2.0", "board-2.0/TODAY.JUL"),
        ]
        for what, name, expected in words:
            with self.subTest(what):
                os.mkdir(self.path(name))
                self.write(os.path.join(name, b"TODAY.JUL"), b"S0701 LF line ends\n")
                done = run([tqimport, "--into", name, b"plain.cal"], self.work)
                self.assertEqual(done.returncode, 2, done)
                self.assertPlainLines(done.stderr, what)
                advice = done.stderr.decode().splitlines()[-1].split("unix2dos -f -F ")[1]
                word = advice.removesuffix("; no month file changed")
                self.assertEqual(word, expected)
                # The word, as bash reads it, is the month file's path.
                said = processes.run(["bash", "-c", "printf %s " + word], capture_output=True, timeout=RUN_TIMEOUT)
                self.assertEqual(said.stdout, os.path.join(name, b"TODAY.JUL"))


if __name__ == "__main__":
    unittest.main()

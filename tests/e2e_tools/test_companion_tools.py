"""The companion tools as a sysop uses them.

A calendar file of our own is imported into a board directory with tqimport,
tqtoday then runs there on one of its days (the date set by libfaketime,
loaded with LD_PRELOAD; no terminal, so the screen is drawn but not shown),
and the day's entries must stand in WELCOME2.BBS; tqcheck finds nothing
wrong with the imported board, and a second import changes nothing. The
install rules put all three programs and their man pages in place.

The programs come from the environment, which ctest sets: TQTODAY, TQCHECK,
TQIMPORT, and TQ_BUILD_DIR (the build directory, for `cmake --install`).
For the Windows build, run_windows_tests.sh names TQTODAY.EXE, TQCHECK.EXE
and TQIMPORT.EXE there and sets TQ_RUN_WITH=wine (with WINEPREFIX); the
install test is then left out (the zip's own test covers it). Both put
tests/support on PYTHONPATH, for runenv.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 20

# A calendar file in the common Unix format: dates as MM/DD or month name and
# day, a tab, the text; lines starting with a tab continue the entry above.
CALENDAR = "\n".join([
    "/*",
    " * Our own small calendar for the tests.",
    " */",
    "#ifndef _calendar_test_",
    "#define _calendar_test_",
    "LANG=UTF-8",
    "07/04\tThe first fireworks over the harbour",
    "Jul 4\tCafé Zoë opens its doors → on the pier",
    "\tthe first coffee is free",
    "July 4\t" + " ".join(["word"] * 30),
    "Jul Sun+1\tA weekday rule, passed over",
    "\tand its continuation",
    "Easter-2\tPassed over too",
    "*/15\tThe 15th of every month, passed over",
    "07/05\tThe next day",
    "12/25\tA winter entry",
    "#endif",
    "",
])


# The emulator of a cross build's programs (wine), or nothing.
RUN_WITH = os.environ.get("TQ_RUN_WITH", "").split()


def program(name):
    """The command that runs the built program named by `name`."""
    return [*RUN_WITH, runenv.program(name)]


def host_env(env):
    """`env` with what the emulator needs from ours."""
    return runenv.wine_env(env) if RUN_WITH else env


def run(argv, cwd, env=None):
    """Runs a program without a terminal (a session of its own), stdin empty."""
    if env is None and RUN_WITH:
        env = host_env(dict(os.environ))
    return processes.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=RUN_TIMEOUT, start_new_session=True)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# The board's lock file, which an import may leave in the board.
LOCK_FILE = ".tqimport.lock"


def names_in(directory):
    """The names of the directory's files but the board's lock file."""
    return sorted(set(os.listdir(directory)) - {LOCK_FILE})


def files_of(directory):
    return {name: read_bytes(os.path.join(directory, name)) for name in names_in(directory)}


class CompanionTools(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tq-tools-")
        self.addCleanup(shutil.rmtree, self.work)
        self.board = os.path.join(self.work, "board")
        os.mkdir(self.board)
        self.calendar = os.path.join(self.work, "calendar.test")
        with open(self.calendar, "w", encoding="utf-8") as f:
            f.write(CALENDAR)

    def tqimport(self, *args):
        return run([*program("TQIMPORT"), *args], cwd=self.work)

    def test_imported_board_shows_its_day_and_passes_tqcheck(self):
        # The board's own July file, ended by a Ctrl-Z, in lower case.
        with open(os.path.join(self.board, "today.jul"), "wb") as f:
            f.write(b"S0704 From the board's own file\r\n\x1a")

        first = self.tqimport("--into", "board", self.calendar)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn(b"calendar.test: 5 entries, 1 continuation line, 3 comment lines;", first.stdout)
        self.assertIn(b"skipped: 4 lines in other date forms, 3 preprocessor lines, 1 other line", first.stdout)
        self.assertEqual(names_in(self.board), ["TODAY.DEC", "today.jul"])

        env = host_env(runenv.faked_date_env("2024-07-04 12:00:00"))
        today = run([*program("TQTODAY"), "/O", "WELCOME2", "/S", "Harbour", "BBS"], cwd=self.board, env=env)
        self.assertEqual(today.returncode, 0, today.stdout + today.stderr)
        shown = read_bytes(os.path.join(self.board, "WELCOME2.BBS")).split(b"\r\n")
        expected = [
            b" From the board's own file",
            b"The first fireworks over the harbour",
            "Café Zoë opens its doors ? on the pier".encode("cp437", errors="replace"),
            b"     the first coffee is free",
        ]
        start = shown.index(expected[0])
        self.assertEqual(shown[start:start + len(expected)], expected)
        # The long entry, wrapped into continuations that show whole.
        wrapped = shown[start + len(expected):start + len(expected) + 3]
        self.assertTrue(wrapped[0].startswith(b"word"), wrapped)
        self.assertTrue(all(line.startswith(b"     word") for line in wrapped[1:]), wrapped)
        self.assertTrue(all(len(line) <= 78 for line in wrapped), wrapped)
        self.assertEqual(b" ".join(line.strip() for line in wrapped), b" ".join([b"word"] * 30))
        self.assertNotIn(b"The next day", b"\r\n".join(shown))

        check = run(program("TQCHECK"), cwd=self.board)
        # The only warnings are the ten month files the board lacks.
        self.assertEqual(check.returncode, 1, check.stdout)
        warnings = [line for line in check.stdout.splitlines() if b"warning" in line]
        self.assertEqual(len(warnings), 10, check.stdout)
        self.assertTrue(all(b": warning: file not found: TQTODAY halts on days 1-" in line for line in warnings),
                        check.stdout)
        self.assertIn(b"TODAY.JUL: 8 lines; entries: 8 S, 0 B, 0 R; days without any entry: 1-3, 6-31",
                      check.stdout)

        before = files_of(self.board)
        second = self.tqimport("--into", "board", self.calendar)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn(b"TODAY.JUL: 0 lines added, 7 already there", second.stdout)
        self.assertEqual(files_of(self.board), before)

    def test_includes_are_followed_and_a_missing_one_changes_nothing(self):
        # The included file is found beside the including one, whatever the
        # current directory; a second include of it is passed over, named.
        os.mkdir(os.path.join(self.work, "cals"))
        with open(os.path.join(self.work, "cals", "local.cal"), "w", encoding="utf-8") as f:
            f.write("08/01\tFrom the \u201cincluded\u201d file \u2013 it\u2019s here\u2026\n")
        main = os.path.join(self.work, "cals", "main.cal")
        # Comments are counted, not named; an entry of both files is given
        # twice; one in a script CP437 lacks is passed over, named.
        with open(main, "w", encoding="utf-8") as f:
            f.write('/*\n * The board\'s own calendar.\n */\n#include "local.cal"\n#include <local.cal>\n'
                    'Aug Sun+1\trule\n08/02\tFrom main\n08/03\t\u041f\u0440\u0438\u0432\u0435\u0442\n'
                    '08/01\tFrom the \u201cincluded\u201d file \u2013 it\u2019s here\u2026\n')

        imported = run([*program("TQIMPORT"), "--into", self.board, main], cwd=self.board)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertIn(b"main.cal: 3 entries, 0 continuation lines, 3 comment lines; skipped: 1 line in other date "
                      b"forms, 1 preprocessor line, 0 other lines, 1 line CP437 cannot show; 1 file included",
                      imported.stdout)
        self.assertIn(b"TODAY.AUG: 2 lines added, 0 already there, 1 line twice in the input", imported.stdout)
        self.assertEqual(imported.stderr.decode().splitlines(), [
            main + ":5: skipped: includes a file read already",
            main + ":6: skipped: date in another form (weekday rule, Easter, *, ...)",
            main + ":8: skipped: no character that CP437 can show (it would be a line of '?')",
        ])
        self.assertEqual(read_bytes(os.path.join(self.board, "TODAY.AUG")),
                         b"S0801From the \"included\" file - it's here...\r\nS0802From main\r\n")

        # A missing include fails the run, naming it, and no month file changes.
        with open(main, "a", encoding="utf-8") as f:
            f.write("12/24\tA new month\n#include <no-such.cal>\n")
        before = files_of(self.board)
        failed = run([*program("TQIMPORT"), "--into", self.board, main], cwd=self.board)
        self.assertEqual(failed.returncode, 2, failed.stderr)
        self.assertIn((main + ":11: cannot include no-such.cal (not found beside it").encode(), failed.stderr)
        self.assertIn(b"no month file changed", failed.stderr)
        self.assertEqual(files_of(self.board), before)

    def test_month_files_with_lf_line_ends_are_left_alone_with_every_other(self):
        # A July file written by a Linux editor; a December file of the
        # board's (a symlink, ended by a Ctrl-Z) with one lone LF. TQIMPORT
        # says what to do, changes no month file and fails.
        july = os.path.join(self.board, "today.jul")
        lf_only = b"S0704 Old event one\nS0704 Old event two\nB0704 Someone born\n"
        with open(july, "wb") as f:
            f.write(lf_only)
        os.mkdir(os.path.join(self.work, "data"))
        december = os.path.join(self.work, "data", "december")
        lone_lf = b"S1201 December's own\r\nS1202 one more\nS1203 and another\r\n\x1a"
        with open(december, "wb") as f:
            f.write(lone_lf)
        os.symlink("../data/december", os.path.join(self.board, "TODAY.DEC"))
        before = files_of(self.board)

        refused = self.tqimport("--into", "board", self.calendar)
        self.assertEqual(refused.returncode, 2, refused.stderr)
        # The calendar's skipped lines, then an error for each month.
        lines = refused.stderr.decode().splitlines()
        errors = [line for line in lines if line.startswith("tqimport:")]
        self.assertEqual(errors, lines[-2:])
        for error, month, line in zip(errors, ("TODAY.JUL", "TODAY.DEC"), (1, 2)):
            self.assertTrue(error.startswith(f"tqimport: {month}: line {line} has an LF line end without CR"), error)
            self.assertTrue(error.endswith("; no month file changed"), error)
            self.assertIn("convert the file to CR LF line ends first, e.g. unix2dos -f -F ", error)
        if not RUN_WITH:
            self.assertIn("e.g. unix2dos -f -F board/today.jul;", errors[0])
        self.assertNotIn(b"TODAY.", refused.stdout)
        self.assertEqual(files_of(self.board), before)
        self.assertEqual(names_in(self.board), ["TODAY.DEC", "today.jul"])
        check = run([*program("TQCHECK"), "board/today.jul"], cwd=self.work)
        self.assertIn(b"board/today.jul:1: warning: LF-only line ends", check.stdout)

        # Converted as it says (by hand where unix2dos is not installed),
        # the files take their entries.
        if shutil.which("unix2dos") and not RUN_WITH:
            for error in errors:
                command = error.split("e.g. ")[1].split(";")[0]
                converted = processes.run(command, shell=True, cwd=self.work, capture_output=True,
                                          timeout=RUN_TIMEOUT)
                self.assertEqual(converted.returncode, 0, converted.stderr)
        else:
            for path, old in ((july, lf_only), (december, lone_lf)):
                with open(path, "wb") as f:
                    f.write(old.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
        self.assertEqual(read_bytes(july), lf_only.replace(b"\n", b"\r\n"))
        self.assertEqual(read_bytes(december), lone_lf.replace(b"more\n", b"more\r\n"))
        self.assertTrue(os.path.islink(os.path.join(self.board, "TODAY.DEC")))
        imported = self.tqimport("--into", "board", self.calendar)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertIn(b"TODAY.JUL: 7 lines added, 0 already there", imported.stdout)
        self.assertIn(b"TODAY.DEC: 1 line added, 0 already there", imported.stdout)
        self.assertTrue(read_bytes(july).startswith(lf_only.replace(b"\n", b"\r\n") + b"S0704The first"))

    def test_tqcheck_names_what_is_wrong_and_the_exit_code_says_so(self):
        path = os.path.join(self.board, "TODAY.AUG")
        with open(path, "wb") as f:
            f.write(b"S0801 written by a Linux editor\nS0802 with LF line ends\n")
        check = run([*program("TQCHECK"), path], cwd=self.work)
        self.assertEqual(check.returncode, 1)
        self.assertEqual(check.stdout.decode().splitlines()[0],
                         f"{path}:1: warning: LF-only line ends: the whole file reads as one line")

        # A name in another case finds the file, as the board's own names do.
        other_case = run([*program("TQCHECK"), "board/today.aug"], cwd=self.work)
        self.assertEqual(other_case.returncode, 1, other_case.stderr)
        self.assertEqual(other_case.stdout.decode().splitlines()[0],
                         "board/today.aug:1: warning: LF-only line ends: the whole file reads as one line")

        missing = run([*program("TQCHECK"), "board/TODAY.SEP"], cwd=self.work)
        self.assertEqual(missing.returncode, 2)
        self.assertIn(b"board/TODAY.SEP: cannot read (DOS error 2: file not found)", missing.stderr)

    def test_long_paths_with_the_hosts_own_characters_reach_their_files(self):
        # A board deeper than a DOS name reaches (64 characters), in a
        # directory whose name CP437 cannot write (under wine, one that the
        # ANSI code page of the arguments can); tqcheck and tqimport run from
        # elsewhere and name the files by those paths.
        own = "Café " if RUN_WITH else "Ζώνη → "
        board = os.path.join(self.work, own + "deep-" * 14, "board")
        self.assertGreater(len(board), 64)
        os.makedirs(board)
        calendar = os.path.join(board, own.strip() + ".cal")
        with open(calendar, "w", encoding="utf-8") as f:
            f.write("08/01\tFrom far away\n")
        with open(os.path.join(board, "today.aug"), "wb") as f:
            f.write(b"S0802 Already here\r\n")

        # The names come back in the host's own encoding (under wine, the
        # ANSI code page), so there only their ends are compared.
        def said(output, expected):
            if RUN_WITH:
                # Under wine the lines end in CR LF.
                output = output.replace(b"\r\n", b"\n")
                self.assertTrue(output.rstrip().endswith(expected.rstrip().split("/")[-1].encode()), output)
            else:
                self.assertEqual(output, expected.encode())

        imported = run([*program("TQIMPORT"), "--into", board, calendar], cwd=self.work)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertEqual(imported.stdout.splitlines()[-1], b"TODAY.AUG: 1 line added, 0 already there")
        self.assertEqual(read_bytes(os.path.join(board, "today.aug")), b"S0802 Already here\r\nS0801From far away\r\n")

        named = os.path.join(board, "today.aug")
        check = run([*program("TQCHECK"), named], cwd=self.work)
        self.assertEqual(check.returncode, 0, check.stderr)
        said(check.stdout, f"{named}: 2 lines; entries: 2 S, 0 B, 0 R; days without any entry: 3-31\n")

        missing = run([*program("TQIMPORT"), "--into", os.path.join(board, "none"), calendar], cwd=self.work)
        self.assertEqual(missing.returncode, 2)
        said(missing.stderr, f"tqimport: {board}/none: the board's directory does not exist\n")
        # An empty name is no board: a script whose variable is empty must
        # not import into the directory it happens to run in.
        for empty in (["--into", ""], ["--into="]):
            refused = run([*program("TQIMPORT"), *empty, calendar], cwd=self.work)
            self.assertEqual((refused.returncode, refused.stdout), (2, b""), empty)
            said(refused.stderr, "tqimport: --into: takes the board's directory, not an empty name\n"
                                 "usage: tqimport [--kind S|B|R] [--into DIR] [--wait SECONDS] FILE...\n")
        self.assertFalse([name for name in os.listdir(self.work) if name.startswith("TODAY.")])

    def test_both_tools_answer_help_version_and_wrong_options_alike(self):
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")) as f:
            version = re.search(r"project\(tqtoday VERSION (\S+)", f.read()).group(1)
        for name, tool in (("tqcheck", "TQCHECK"), ("tqimport", "TQIMPORT")):
            with self.subTest(name):
                for help_option in ("--help", "-h"):
                    shown = run([*program(tool), help_option], cwd=self.work)
                    self.assertEqual((shown.returncode, shown.stderr), (0, b""))
                    self.assertTrue(shown.stdout.startswith(b"usage: " + name.encode() + b" "), shown.stdout)
                    self.assertIn(b"--version", shown.stdout)
                    wide = [line for line in shown.stdout.decode().splitlines() if len(line) > 80]
                    self.assertEqual(wide, [], "help wider than 80 columns")
                shown = run([*program(tool), "--version"], cwd=self.work)
                self.assertEqual((shown.returncode, shown.stdout.strip()),
                                 (0, f"{name} (TQTODAY) {version}".encode()))
                wrong = run([*program(tool), "--verbose", "x"], cwd=self.work)
                self.assertEqual(wrong.returncode, 2)
                self.assertEqual(wrong.stdout, b"")
                lines = wrong.stderr.decode().splitlines()
                self.assertEqual(lines[0], f"{name}: --verbose: unknown option")
                self.assertTrue(lines[1].startswith(f"usage: {name} "), lines)
                # A file that is not there, in the one style of both.
                missing = run([*program(tool), "no-such-file"], cwd=self.work)
                self.assertEqual(missing.returncode, 2)
                self.assertTrue(missing.stderr.startswith(
                    f"{name}: no-such-file: cannot read (DOS error 2: file not found)".encode()), missing.stderr)

    @unittest.skipIf(RUN_WITH, "the Windows build installs into its zip")
    def test_install_puts_the_tools_beside_tqtoday(self):
        prefix = os.path.join(self.work, "prefix")
        build = os.environ.get("TQ_BUILD_DIR")
        self.assertTrue(build and os.path.isdir(build), "TQ_BUILD_DIR names no build directory")
        done = processes.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True,
                             timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ["tqtoday", "tqcheck", "tqimport"]:
            self.assertTrue(os.access(os.path.join(prefix, "bin", name), os.X_OK), name)
            self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man1", name + ".1.gz")), name)
        for path in ["share/doc/tqtoday/examples/board/TODAY.JUL", "share/doc/tqtoday/examples/board/TQUSERS.DAT",
                     "share/doc/tqtoday/examples/board.conf", "lib/systemd/system/tqtoday@.service",
                     "lib/systemd/system/tqtoday@.timer"]:
            self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)


if __name__ == "__main__":
    unittest.main()

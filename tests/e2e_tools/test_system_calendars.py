"""TQIMPORT on the system's own calendar files, against the calendar program.

calendar.all (Debian's `calendar` package, in /usr/share/calendar) holds no
entry of its own: it includes the others, which include more. Imported, it
must give the dated entries that `calendar -f calendar.all` shows for a whole
leap year, the entries of the forms TQIMPORT passes over (weekday rules,
Easter, the other variable dates that calendar marks with "*") and those
that CP437 cannot show left out, each line passed over named on standard
error, and the comments only counted.

The programs come from the environment, which ctest sets: TQIMPORT. Needs
/usr/bin/python3 and Debian's `calendar`.
"""

import collections
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 60
SYSTEM_CALENDARS = "/usr/share/calendar"
CALENDAR_ALL = os.path.join(SYSTEM_CALENDARS, "calendar.all")
CALENDAR_PROGRAM = "/usr/bin/calendar"
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
# What calendar shows: "Jul 04 \ttext", "Jul 04*\ttext" for a variable date,
# "\ttext" for a continuation.
SHOWN_LINE = re.compile(r"^(\w{3}) (\d\d)([ *])\t(.*)$")
SKIPPED_LINE = re.compile(rb"^(.+):(\d+): skipped: (.+)$")
OTHER_DATE_FORM = b"date in another form (weekday rule, Easter, *, ...)"
UNSHOWABLE = b"no character that CP437 can show (it would be a line of '?')"
# What an S line's text holds at most.
ENTRY_WIDTH = 78


def shown_entries():
    """The dated entries that calendar shows for 2024, as (MMDD, text)."""
    shown = processes.run([CALENDAR_PROGRAM, "-f", CALENDAR_ALL, "-t", "20240101", "-A", "365"],
                          capture_output=True, check=True, timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
    entries = []
    for line in shown.stdout.decode("utf-8").splitlines():
        match = SHOWN_LINE.match(line)
        if match and match[3] == " ":
            key = "%02d%s" % (MONTHS.index(match[1]) + 1, match[2])
            entries.append((key, " ".join(match[4].split())))
    return entries


@unittest.skipUnless(os.path.exists(CALENDAR_ALL) and os.path.exists(CALENDAR_PROGRAM),
                     "Debian's calendar package")
class SystemCalendars(unittest.TestCase):
    def setUp(self):
        self.board = tempfile.mkdtemp(prefix="tq-calendars-")
        self.addCleanup(shutil.rmtree, self.board)

    def test_calendar_all_gives_what_calendar_shows(self):
        imported = processes.run([runenv.program("TQIMPORT"), CALENDAR_ALL], cwd=self.board, capture_output=True,
                                 timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual(imported.returncode, 0, imported.stderr)

        # Each line passed over is named, in a file of the system's.
        skipped = [SKIPPED_LINE.match(line) for line in imported.stderr.splitlines()]
        self.assertTrue(all(skipped), imported.stderr)

        # calendar shows some weekday rules it cannot read (a Croatian
        # weekday's name, "LastSun") as the month's first day; TQIMPORT names
        # them as passed over.
        # An entry in a script that CP437 lacks (Cyrillic, say) is passed
        # over too: every character of it is one that CP437 cannot encode.
        passed_over = set()
        for match in skipped:
            if match[3] in (OTHER_DATE_FORM, UNSHOWABLE):
                with open(match[1], encoding="utf-8") as f:
                    line = f.read().splitlines()[int(match[2]) - 1]
                text = " ".join(re.split(r"/\*|//", line.partition("\t")[2])[0].split())
                passed_over.add(text)
                if match[3] == UNSHOWABLE:
                    self.assertEqual(text.encode("cp437", errors="ignore").strip(), b"", text)

        raw = []
        for name in os.listdir(self.board):
            with open(os.path.join(self.board, name), "rb") as f:
                raw.extend(f.read().decode("cp437").split("\r\n"))
        lines = {" ".join(line.split()) for line in raw}
        shown = [(key, text) for key, text in shown_entries()
                 if text not in passed_over or "S" + key + text in lines]
        # As many entries as calendar shows different dated ones (a file that
        # two others include is read once; calendar shows a file without an
        # include guard twice, and a month file takes a line once).
        firsts = [line for line in raw if line.startswith("S") and line[9:10] != "C"]
        self.assertEqual(len(firsts), len(set(shown)))

        # Every shown entry of plain text that fits a line stands in its month
        # file as it is shown (blanks aside).
        plain = [(key, text) for key, text in shown
                 if text.isascii() and len(text) <= ENTRY_WIDTH and text[4:5] != "C"]
        self.assertGreater(len(plain), 3000)
        self.maxDiff = None
        missing = [(key, text) for key, text in plain if "S" + key + text not in lines]
        self.assertEqual(missing, [])

        # The names add up to the summary's skipped counts.
        files = collections.Counter(os.path.dirname(match[1].decode()) for match in skipped)
        self.assertTrue(all(name.startswith(SYSTEM_CALENDARS) for name in files), files)
        self.assertIn(SYSTEM_CALENDARS + "/de_DE", files)
        counted = re.search(rb"(\d+) comment lines; skipped: (\d+) lines in other date forms, (\d+) preprocessor "
                            rb"lines, (\d+) other lines, (\d+) lines CP437 cannot show;", imported.stdout)
        self.assertTrue(counted, imported.stdout)
        comments, *passed = (int(n) for n in counted.groups())
        self.assertEqual(sum(passed), len(skipped))
        reasons = collections.Counter(match[3] for match in skipped)
        self.assertGreater(reasons[OTHER_DATE_FORM], 100)
        self.assertGreater(reasons[UNSHOWABLE], 0)
        self.assertGreater(reasons[b"includes a file read already"], 0)
        # The collection's comments (its licence headers and notes) are
        # counted, never named one by one.
        self.assertGreater(comments, 100)
        self.assertNotIn(b"comment", reasons)


if __name__ == "__main__":
    unittest.main()

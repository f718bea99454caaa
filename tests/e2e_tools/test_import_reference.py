"""TQIMPORT's month side against a reference: random month files and
calendars, imported by the built tqimport, give the exit code, the summary
and the month files' bytes that the table import_reference.json holds. The
table was made by the month side as it stood before it read the month file
as a stream (commit 6fe3ce1, which kept every entry of the month file in
memory), by running this file as a script:

  TQIMPORT=/path/to/that/tqimport /usr/bin/python3 test_import_reference.py --make-table

The cases are made from their numbers alone, so the table holds only the
digests. A second test imports the same cases while another program appends
comment lines to TODAY.JUL, opening and closing it for each: every line it
wrote that is there stands in its order, and without them the month file is the
reference's, or the file as it was when the month changed at each try.
POSIX only.
"""

import hashlib
import json
import os
import random
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import processes
import runenv

RUN_TIMEOUT = 30
CASES = 150
WRITER_CASES = 25
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "import_reference.json")
WORDS = "fair storm bridge king river harbour council museum ship night".split()
MONTH_FILES = ("TODAY.JUL", "TODAY.AUG")
WRITER_LINE = b"; written beside the import, line %d\r\n"


def tqimport():
    return runenv.program("TQIMPORT")


def text(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))


def month_file(rng, plain_end):
    """A TODAY.JUL of a few crowded days: entries with continuations, lines
    of other days and kinds, comments, blank lines, some days near their 50
    entries; now and then a last line without CR LF, a Ctrl-Z at the end, an LF
    without CR or a Ctrl-Z before the end (not when `plain_end`)."""
    lines = []
    entries = []
    for _ in range(rng.randint(0, 120)):
        roll = rng.random()
        day = rng.randint(1, 4)
        if roll < 0.55:
            kind = rng.choice("SSB")
            entry = [text(rng)]
            lines.append("%s07%02d%s" % (kind, day, entry[0]))
            while rng.random() < 0.3:
                entry.append(text(rng))
                lines.append("%s07%02d    C%s" % (kind, day, entry[-1]))
            if kind == "S":
                entries.append((day, entry))
        elif roll < 0.65:
            lines.append("S07%02d    C%s" % (day, text(rng)))
        elif roll < 0.75:
            lines.append("R07%02d    %s%s" % (day, rng.choice(" 1C"), text(rng)))
        elif roll < 0.85:
            lines.append("; " + text(rng))
        elif roll < 0.9:
            lines.append("")
        else:
            lines.append("S%02d%02d%s" % (rng.choice((1, 7, 13)), rng.randint(0, 33), text(rng)))
    if rng.random() < 0.15:
        lines += ["S0705%d %s" % (n, text(rng)) for n in range(rng.randint(45, 52))]
    data = "".join(line + "\r\n" for line in lines).encode("ascii")
    if not plain_end and data and rng.random() < 0.2:
        data = data[:-2]
    if not plain_end and rng.random() < 0.1:
        data += b"\x1a"
    if not plain_end and rng.random() < 0.06:
        # A file the import leaves alone: an LF without CR, or a Ctrl-Z
        # with lines behind it.
        cut = rng.randint(0, len(data))
        data = data[:cut] + rng.choice((b"S0702 an LF end\n", b"\x1aS0702 behind\r\n")) + data[cut:]
    return data, entries


def calendar(rng, held):
    """A calendar of July entries on the same days and words, so that many
    are in the month file already or given twice, some with continuations;
    some are the month file's own entries (`held`), whole, cut short or with
    a line more; a few are of August, whose month file is made."""
    lines = []
    for _ in range(rng.randint(1, 60)):
        if held and rng.random() < 0.3:
            day, entry = rng.choice(held)
            entry = entry[:rng.randint(1, len(entry))] + ([text(rng)] if rng.random() < 0.2 else [])
            lines.append("07/%02d\t%s" % (day, entry[0]))
            lines += ["\t" + more for more in entry[1:]]
            continue
        month = 8 if rng.random() < 0.1 else 7
        lines.append("%02d/%02d\t%s" % (month, rng.randint(1, 5), text(rng)))
        while rng.random() < 0.2:
            lines.append("\t" + text(rng))
    return "".join(line + "\n" for line in lines)


def make_case(number, plain_end=False):
    rng = random.Random(number)
    month, held = month_file(rng, plain_end)
    return month, calendar(rng, held)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def run_case(program, board, month, calendar_text, writer=None):
    """Imports the case into a board made anew; returns what the run gave
    and the month files' bytes (None for a missing one)."""
    for name in os.listdir(board):
        os.remove(os.path.join(board, name))
    with open(os.path.join(board, "TODAY.JUL"), "wb") as f:
        f.write(month)
    path = os.path.join(board, "cal")
    with open(path, "w") as f:
        f.write(calendar_text)
    if writer is not None:
        writer.start()
    run = processes.run([program, "--into", board, path], capture_output=True, timeout=RUN_TIMEOUT)
    if writer is not None:
        writer.join()
    files = {}
    for name in MONTH_FILES:
        target = os.path.join(board, name)
        files[name] = open(target, "rb").read() if os.path.exists(target) else None
    summary = run.stdout.replace(path.encode(), b"CAL")
    return run.returncode, summary, run.stderr, files


def outcome(code, summary, files):
    return {"code": code, "summary": digest(summary),
            "files": {name: None if data is None else digest(data) for name, data in files.items()}}


class Appender(threading.Thread):
    """Appends comment lines to the month file while the import runs, each
    with an open, a write and a close of its own, as `printf >>` does."""

    def __init__(self, path, lines=10):
        super().__init__()
        self.path = path
        self.lines = lines

    def run(self):
        for n in range(self.lines):
            with open(self.path, "ab") as f:
                f.write(WRITER_LINE % n)
            time.sleep(0.002)


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "the POSIX host's own processes")
class ImportReference(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(TABLE) as f:
            cls.table = json.load(f)

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.board = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_random_imports_give_the_references_bytes_and_summaries(self):
        self.assertEqual(len(self.table["cases"]), CASES)
        for number in range(CASES):
            with self.subTest(case=number):
                month, calendar_text = make_case(number)
                code, summary, err, files = run_case(tqimport(), self.board, month, calendar_text)
                self.assertEqual(outcome(code, summary, files), self.table["cases"][number], err)

    def test_beside_an_appender_the_rest_is_the_references(self):
        # The appender's lines may land in the moment between the import's
        # last check and its rename, which goes unseen (the README says so);
        # those that stay are in their order, and without them the month
        # file is the reference's, or, when the month changed at each try,
        # the file as it was.
        for number in range(WRITER_CASES):
            with self.subTest(case=number):
                month, calendar_text = make_case(number, plain_end=True)
                appender = Appender(os.path.join(self.board, "TODAY.JUL"))
                code, summary, err, files = run_case(tqimport(), self.board, month, calendar_text, appender)
                lines = files["TODAY.JUL"].split(b"\r\n")
                self.assertEqual(lines[-1], b"")
                theirs = [int(line.split()[-1]) for line in lines if line.startswith(b"; written beside")]
                self.assertEqual(theirs, sorted(set(theirs)))
                without = b"".join(line + b"\r\n" for line in lines[:-1] if not line.startswith(b"; written beside"))
                if code == 0:
                    self.assertEqual(digest(without), self.table["plain_end"][number]["files"]["TODAY.JUL"])
                else:
                    # Left to the appender, which changed the file at each try.
                    self.assertEqual(code, 2, err)
                    self.assertIn(b"TODAY.JUL: someone else changed it while the import wrote it", err)
                    self.assertEqual(without, month)
                self.assertEqual(digest(files["TODAY.AUG"] or b""), self.table["plain_end"][number]["files"]["TODAY.AUG"]
                                 or digest(b""))


def make_table():
    program = tqimport()
    table = {"cases": [], "plain_end": []}
    with tempfile.TemporaryDirectory() as board:
        for number in range(CASES):
            month, calendar_text = make_case(number)
            code, summary, _, files = run_case(program, board, month, calendar_text)
            table["cases"].append(outcome(code, summary, files))
        for number in range(WRITER_CASES):
            month, calendar_text = make_case(number, plain_end=True)
            code, summary, _, files = run_case(program, board, month, calendar_text)
            table["plain_end"].append(outcome(code, summary, files))
    with open(TABLE, "w") as f:
        json.dump(table, f, indent=0, sort_keys=True)
        f.write("\n")
    codes = [c["code"] for c in table["cases"]]
    print(f"{TABLE}: {len(codes)} cases, exit codes {sorted(set(codes))}, {codes.count(0)} of them 0")


if __name__ == "__main__":
    if sys.argv[1:] == ["--make-table"]:
        make_table()
    else:
        unittest.main()

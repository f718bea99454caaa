"""A break (SIGINT, SIGTERM, SIGHUP, or Ctrl-C typed on the terminal) while a
run reads a large events file: the run ends at once with exit code 255 and
no message, writes no display file, and leaves its input files as they were."""

import hashlib
import os
import shutil
import signal
import tempfile
import time
import unittest

import board
from runenv import HarnessError
from tqharness import Run

# The events file: the July board, a few MB of lines of other days, then a
# hole (no disk space) up to 1 GiB: one endless line of NUL bytes, which the
# run would read for a second or more.
BIG_SIZE = 1 << 30
OTHER_DAYS = b"S07031863 A line of another day, one of very many in this file.\r\n" * 60000
READING_STARTED = 1 << 20  # bytes read: the user file is far smaller

# (what, how to break, with a terminal)
BREAKS = [
    ("SIGINT", signal.SIGINT, True),
    ("SIGTERM", signal.SIGTERM, True),
    ("SIGHUP", signal.SIGHUP, True),
    ("Ctrl-C typed on the terminal", b"\x03", True),
    ("SIGTERM from a batch job without a terminal", signal.SIGTERM, False),
]


def bytes_read(pid):
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise HarnessError("no rchar in /proc/<pid>/io")


def open_files(pid):
    names = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            names.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return names


def file_hash(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            digest.update(chunk)
    return digest.hexdigest()


class BreakDuringARun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.store = tempfile.mkdtemp(prefix="tq-e2e-signals-")
        cls.events = os.path.join(cls.store, "TODAY.JUL")
        with open(cls.events, "wb") as f:
            f.write(board.TODAY_JUL + OTHER_DAYS)
            f.truncate(BIG_SIZE)
        cls.events_hash = file_hash(cls.events)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.store, ignore_errors=True)

    def test_ends_with_255_and_no_message(self):
        for what, how, terminal in BREAKS:
            with self.subTest(what):
                files = {"TQUSERS.DAT": board.TQUSERS_DAT}
                # A hard link: a file of the run's directory, and no copy of 1 GiB.
                prepare = lambda path: os.link(self.events, os.path.join(path, "TODAY.JUL"))
                with Run(board.NIGHTLY_ARGS, files=files, prepare=prepare, terminal=terminal,
                         timeout=30) as r:
                    events = os.path.join(r.dir, "TODAY.JUL")
                    if terminal:
                        r.wait_for_text("Reading TODAY.JUL!")
                    while bytes_read(r.process.pid) < READING_STARTED:
                        self.assertTrue(r.running(), "the run ended before the break")
                        time.sleep(0.001)
                    self.assertIn(events, open_files(r.process.pid), "the events file is read")
                    if isinstance(how, bytes):
                        r.type(how)
                    else:
                        os.kill(r.process.pid, how)
                    self.assertFalse(r.stays_running(3.0), "the break did not end the run")
                    # Checked and taken away before the harness would read 1 GiB.
                    self.assertEqual(os.stat(events).st_size, BIG_SIZE)
                    self.assertEqual(file_hash(events), self.events_hash, "the events file changed")
                    os.unlink(events)
                    result = r.finish()
                self.assertEqual(result.exit_code, 255)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.files, files, "a display file was written")
                if terminal:
                    # The progress lines up to the events file's, the cursor
                    # behind them; below them at most the terminal's own echo
                    # of a typed Ctrl-C.
                    board.check_banner(self, result)
                    rows = [row.rstrip() for row in result.rows()[9:]]
                    if isinstance(how, bytes) and rows[3] == "^C":
                        rows[3] = ""
                    progress = board.progress_lines(with_user_file=True)[:3]
                    self.assertEqual(rows, progress + [""] * 13, result.dump())
                    self.assertEqual(result.cursor, (1, 13))


if __name__ == "__main__":
    unittest.main()

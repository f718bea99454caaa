"""TQIMPORT against someone else who changes the month file while it is
imported into, on a real host: an editor's save (a new file renamed over
it) or a rewrite in place to a shorter file, again and again while the
import reads and writes a large TODAY.JUL. Whatever moment the change
meets, the import begins the month again from the file as it is then, or
after its last try leaves the file as the other writer left it and says
so; it never reports a read fault, and the file is always either the other
writer's last text or that text followed by whole new entries. POSIX only.
"""

import os
import subprocess
import threading
import time
import unittest

import processes
import runenv
from calendar_board import CalendarBoard

RUN_TIMEOUT = 60
ROUNDS = 4
# About 40 MB: the reading takes long enough for changes to meet it.
OLD_TEXT = b"".join(b"; the board's own note number %08d, kept by hand\r\n" % i for i in range(800_000))
CALENDAR = "".join("07/%02d\tEntry %d of the day\n" % (1 + i % 31, i) for i in range(300))
NEW_LINES = b"".join(b"S07%02dEntry %d of the day\r\n" % (1 + i % 31, i) for i in range(300))
CHANGED = b"someone else changed it while the import wrote it"
CHANGE_EVERY = 0.02


def tqimport():
    return runenv.program("TQIMPORT")


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "renames and rewrites of the POSIX host")
class ImportChanges(CalendarBoard):
    CALENDAR = CALENDAR

    def editors_save(self, text):
        saved = os.path.join(self.board, "saved.tmp")
        with open(saved, "wb") as f:
            f.write(text)
        os.rename(saved, self.month)

    def rewrite_in_place(self, text):
        with open(self.month, "r+b") as f:
            f.truncate(0)
            f.write(text)

    def import_while_changing(self, change):
        """Runs the import while `change` puts a shorter text, each time
        another, in the month file; returns the run and the texts put."""
        with open(self.month, "wb") as f:
            f.write(OLD_TEXT)
        texts = []
        stop = threading.Event()

        def keep_changing():
            while not stop.is_set():
                text = b"S0704     saved %d\r\n" % len(texts)
                change(text)
                texts.append(text)
                time.sleep(CHANGE_EVERY)

        run = processes.start(self, [tqimport(), "--into", self.board, self.calendar],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The first change meets the import while it reads the large text.
        time.sleep(0.05)
        changer = threading.Thread(target=keep_changing)
        changer.start()
        try:
            out, err = run.communicate(timeout=RUN_TIMEOUT)
        finally:
            stop.set()
            changer.join()
        return run.returncode, out, err, texts

    def test_changes_lead_to_a_new_reading_or_the_refusal_never_a_read_fault(self):
        for name, change in (("an editor's save", self.editors_save), ("a rewrite in place", self.rewrite_in_place)):
            for round in range(ROUNDS):
                with self.subTest(name, round=round):
                    code, out, err, texts = self.import_while_changing(change)
                    self.assertNotIn(b"fault", err)
                    with open(self.month, "rb") as f:
                        data = f.read()
                    if code == 0:
                        self.assertIn(b"TODAY.JUL: 300 lines added", out)
                        # The import's lines stand behind a text the other writer
                        # put there, which may since have been changed again.
                        self.assertTrue(any(data.startswith(t + NEW_LINES) for t in texts) or data in texts, data[:80])
                    else:
                        self.assertEqual(code, 2, err)
                        self.assertIn(CHANGED, err)
                        self.assertIn(data, texts)
                    self.assertEqual(sorted(os.listdir(self.board)), [".tqimport.lock", "TODAY.JUL", "calendar"])


# A writer that keeps its descriptor open, as `{ ...; } >> TODAY.JUL` does:
# ten lines, one each 0.3 s.
WRITER = 'for i in 0 1 2 3 4 5 6 7 8 9; do printf "S0705 line %d\\r\\n" $i; sleep 0.3; done >> "$0"'
WRITER_LINES = [b"S0705 line %d\r\n" % i for i in range(10)]
OPEN_FOR_WRITING = b"another program has it open for writing and did not close it within the import's wait"


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "a writer of the POSIX host")
class ImportWriterKeepsFileOpen(CalendarBoard):
    """On Linux a read lease tells that another program has the month file
    open for writing: the import waits for it, or leaves the file to it."""

    CALENDAR = CALENDAR

    def setUp(self):
        super().setUp()
        with open(self.month, "wb") as f:
            f.write(b"S0701Old\r\n")

    def import_beside_writer(self, *options):
        writer = processes.start(self, ["sh", "-c", WRITER, self.month])
        time.sleep(0.2)
        run = processes.run([tqimport(), *options, "--into", self.board, self.calendar], capture_output=True,
                            timeout=RUN_TIMEOUT)
        writer.wait(timeout=RUN_TIMEOUT)
        with open(self.month, "rb") as f:
            return run, f.read()

    def test_the_import_waits_for_the_writer_and_loses_none_of_its_lines(self):
        run, data = self.import_beside_writer()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(data, b"S0701Old\r\n" + b"".join(WRITER_LINES) + NEW_LINES)

    def test_a_writer_that_keeps_it_open_past_the_wait_is_left_the_file(self):
        run, data = self.import_beside_writer("--wait", "1")
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn(b"tqimport: TODAY.JUL: " + OPEN_FOR_WRITING, run.stderr)
        self.assertEqual(data, b"S0701Old\r\n" + b"".join(WRITER_LINES))
        self.assertEqual(sorted(os.listdir(self.board)), [".tqimport.lock", "TODAY.JUL", "calendar"])


if __name__ == "__main__":
    unittest.main()

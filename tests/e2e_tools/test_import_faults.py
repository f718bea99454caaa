"""TQIMPORT against what befalls a month file on a real host.

Each case runs the built tqimport on a board whose TODAY.JUL is large (so an
append takes long enough to be interrupted), does something to the run, a
kill at some point, a signal, a file-size limit, a second import, a calendar
that cannot be read, and then holds the month file to the one rule: it has
its old bytes exactly, or its old text followed by whole new entries, and
nothing half-written is left beside it. POSIX only: the kills, limits and
locks are the host's own.
"""

import fcntl
import os
import resource
import signal
import subprocess
import threading
import time
import unittest

import processes
import runenv
from calendar_board import CalendarBoard

RUN_TIMEOUT = 30
# About 6 MB of the board's own lines, which take a while to copy.
OLD_TEXT = b"".join(b"; the board's own note number %07d, kept by hand\r\n" % i for i in range(120000))
OLD_BYTES = OLD_TEXT + b"\x1a"
CALENDAR = "".join("07/%02d\tEntry %d of the day\n\tits detail %d\n" % (1 + i % 31, i, i) for i in range(600))
# tqimport's wait for another import when no --wait is given, and the
# shorter ones the tests give it.
DEFAULT_WAIT = 5
SHORT_WAIT = 1
# The board's lock file, which stays in the board.
LOCK_FILE = ".tqimport.lock"
BUSY = b"tqimport: the board's lock %s is held (by another import, or by another program of someone who may write the " \
       b"board) and was not let go in time"


def tqimport():
    return runenv.program("TQIMPORT")


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "kills, limits and locks of the POSIX host")
class ImportFaults(CalendarBoard):
    CALENDAR = CALENDAR

    def setUp(self):
        super().setUp()
        self.put_month(OLD_BYTES)

    def put_month(self, data):
        with open(self.month, "wb") as f:
            f.write(data)

    def month_bytes(self):
        with open(self.month, "rb") as f:
            return f.read()

    def start(self, *extra, **kwargs):
        return processes.start(self, [tqimport(), *extra, self.calendar], cwd=self.board, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)

    def full_result(self):
        """The month file after an import that nothing disturbs."""
        saved = self.month_bytes()
        done = processes.run([tqimport(), self.calendar], cwd=self.board, capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        result = self.month_bytes()
        self.put_month(saved)
        return result

    def assert_whole(self, what, full):
        data = self.month_bytes()
        self.assertTrue(data in (OLD_BYTES, full), "%s: %d bytes, neither old nor whole" % (what, len(data)))
        leftovers = sorted(set(os.listdir(self.board)) - {"TODAY.JUL", "calendar", LOCK_FILE})
        return data, leftovers

    def hold_lock(self, directory, kind=fcntl.LOCK_EX):
        """Holds the lock file of the directory as another import would (a
        write lock), or with a read lock, which keeps an import out as well:
        POSIX record locks, which open file description locks conflict
        with."""
        holder = os.open(os.path.join(directory, LOCK_FILE), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.lockf(holder, kind)
        return holder

    def test_faults_leave_old_bytes_or_whole_entries(self):
        full = self.full_result()
        self.assertTrue(full.startswith(OLD_TEXT) and full.endswith(b"its detail 599\r\n"))

        def limit_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (len(OLD_BYTES) // 2, len(OLD_BYTES) // 2))

        for delay in (0.0, 0.005, 0.02, 0.05, 0.1, 0.2):
            with self.subTest(kill=delay):
                run = self.start()
                time.sleep(delay)
                run.send_signal(signal.SIGKILL)
                run.communicate(timeout=RUN_TIMEOUT)
                _, leftovers = self.assert_whole("SIGKILL after %ss" % delay, full)
                # A kill leaves at most the new file, never a cut month file.
                self.assertTrue(all(name.startswith(".tqnew-") for name in leftovers), leftovers)
                for name in leftovers:
                    os.unlink(os.path.join(self.board, name))
                self.put_month(OLD_BYTES)

        for delay in (0.005, 0.05):
            with self.subTest(term=delay):
                run = self.start()
                time.sleep(delay)
                run.send_signal(signal.SIGTERM)
                _, err = run.communicate(timeout=RUN_TIMEOUT)
                data, leftovers = self.assert_whole("SIGTERM after %ss" % delay, full)
                self.assertEqual(leftovers, [])
                if data == OLD_BYTES and run.returncode != -signal.SIGTERM:
                    self.assertEqual(run.returncode, 255)
                    self.assertIn(b"interrupted", err)
                # A signal that comes before the program has started its
                # handling (a slow build, a busy machine) ends it as any
                # process, before it has touched a file.
                if run.returncode == -signal.SIGTERM:
                    self.assertEqual((data, err), (OLD_BYTES, b""))
                self.put_month(OLD_BYTES)

        with self.subTest("ulimit -f"):
            run = self.start(preexec_fn=limit_size)
            _, err = run.communicate(timeout=RUN_TIMEOUT)
            self.assertEqual(run.returncode, 2, err)
            self.assertIn(b"TODAY.JUL: cannot add to it", err)
            data, leftovers = self.assert_whole("ulimit -f", full)
            self.assertEqual((data, leftovers), (OLD_BYTES, []))

        # A calendar read fails: a directory, and a file whose read gives an
        # I/O error (the process's own memory at address 0). With another,
        # good calendar in the same run, still no month file changes.
        for unreadable in (self.board, "/proc/self/mem"):
            with self.subTest(read_error=unreadable):
                done = processes.run([tqimport(), self.calendar, unreadable], cwd=self.board, capture_output=True,
                                     timeout=RUN_TIMEOUT)
                self.assertEqual(done.returncode, 2)
                self.assertIn(b"cannot read", done.stderr)
                self.assertEqual(self.month_bytes(), OLD_BYTES)

    def test_a_second_import_waits_and_then_refuses(self):
        # Another import holds the board: this one waits as long as --wait
        # says (0: it tries once), then refuses.
        holder = self.hold_lock(self.board)
        try:
            for wait in (0, SHORT_WAIT):
                with self.subTest(wait=wait):
                    began = time.monotonic()
                    run = self.start("--wait", str(wait))
                    out, err = run.communicate(timeout=RUN_TIMEOUT)
                    waited = time.monotonic() - began
                    self.assertGreaterEqual(waited, wait)
                    self.assertLess(waited, wait + 0.9)
                    self.assertEqual(run.returncode, 2)
                    self.assertIn(BUSY % LOCK_FILE.encode(), err)
                    self.assertEqual(self.month_bytes(), OLD_BYTES)
            # Given up while the second one waits, it goes ahead.
            run = self.start("--wait", str(SHORT_WAIT))
            time.sleep(0.5)
            fcntl.lockf(holder, fcntl.LOCK_UN)
            out, err = run.communicate(timeout=RUN_TIMEOUT)
            self.assertEqual(run.returncode, 0, err)
        finally:
            os.close(holder)

    def test_two_imports_at_once_lose_nothing(self):
        other = os.path.join(self.board, "other")
        with open(other, "w") as f:
            f.write("".join("07/%02d\tThe other's entry %d\n" % (1 + i % 31, i) for i in range(300)))
        first = self.start()
        second = processes.start(self, [tqimport(), other], cwd=self.board, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        for run in (first, second):
            _, err = run.communicate(timeout=RUN_TIMEOUT)
            self.assertEqual(run.returncode, 0, err)
        data = self.month_bytes()
        self.assertTrue(data.startswith(OLD_TEXT))
        for text in (b"S0705Entry 4 of the day\r\n", b"its detail 599\r\n", b"S0701The other's entry 0\r\n",
                     b"S0721The other's entry 299\r\n"):
            self.assertTrue(text in data, text)

    def test_a_line_of_megabytes_is_cut_and_said_so(self):
        with open(self.calendar, "wb") as f:
            f.write(b"07/04\t" + b"x" * (8 << 20) + b"\n07/05\tThe next day\n12/25\tAnother month\n")
        began = time.monotonic()
        done = processes.run([tqimport(), self.calendar], cwd=self.board, capture_output=True, timeout=RUN_TIMEOUT)
        # Two months of one board: the import holds the board once, and
        # never waits for itself.
        self.assertLess(time.monotonic() - began, DEFAULT_WAIT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"TODAY.DEC: 1 line added", done.stdout)
        self.assertIn(b"3 entries, 0 continuation lines", done.stdout)
        self.assertIn(b"1 line longer than 16384 bytes, cut there", done.stdout)
        self.assertIn(b"TODAY.JUL: 51 lines added", done.stdout)
        self.assertTrue(self.month_bytes().endswith(b"S0705The next day\r\n"))

    def test_a_symlinked_month_file_stays_a_link_with_its_mode(self):
        os.mkdir(os.path.join(self.board, "data"))
        target = os.path.join(self.board, "data", "july")
        os.rename(self.month, target)
        os.symlink("data/july", self.month)
        os.chmod(target, 0o640)
        done = processes.run([tqimport(), self.calendar], cwd=self.board, capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.islink(self.month))
        self.assertEqual(os.readlink(self.month), "data/july")
        self.assertEqual(os.stat(target).st_mode & 0o7777, 0o640)
        self.assertTrue(self.month_bytes().endswith(b"its detail 599\r\n"))
        self.assertEqual(sorted(os.listdir(os.path.join(self.board, "data"))), ["july"])

    def import_into(self, *calendars, **kwargs):
        return processes.run([tqimport(), "--into", self.board, *calendars], capture_output=True,
                             timeout=RUN_TIMEOUT, **kwargs)

    def test_pipes_and_standard_input_are_read_once_and_added(self):
        entries = b"07/04\tFrom a pipe X\n07/04\tFrom a pipe Y\n"
        added = b"S0704From a pipe X\r\nS0704From a pipe Y\r\n"
        forms = [
            ("-", ["-"], "(standard input)"),
            ("/dev/stdin", ["/dev/stdin"], "/dev/stdin"),
            ("process substitution", None, "/dev/fd/"),
        ]
        for what, calendars, shown in forms:
            with self.subTest(what):
                self.put_month(OLD_BYTES)
                if calendars is None:
                    done = processes.run(["bash", "-c", 'exec "$0" --into "$1" <(printf "$2")', tqimport(),
                                          self.board, entries.decode().replace("\t", "\\t").replace("\n", "\\n")],
                                         capture_output=True, timeout=RUN_TIMEOUT)
                else:
                    done = self.import_into(*calendars, input=entries)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(shown.encode()), done.stdout)
                self.assertIn(b": 2 entries,", done.stdout)
                self.assertIn(b"TODAY.JUL: 2 lines added", done.stdout)
                self.assertEqual(self.month_bytes(), OLD_TEXT + added)

    def test_a_spool_directory_that_cannot_be_used_is_named(self):
        missing = os.path.join(self.board, "no-such-dir")
        done = self.import_into(self.calendar, env=dict(os.environ, TMPDIR=missing))
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"tqimport: cannot keep the calendars' entries in a temporary file in " +
                         missing.encode() + b" (DOS error 2: file not found); no month file changed\n")
        self.assertEqual(self.month_bytes(), OLD_BYTES)

    def test_a_closed_standard_descriptor_takes_no_file_of_the_import(self):
        """Started without standard output, error or input, the import's own
        files must not take their numbers: its report would go into its
        temporary file, or that file would be read as the calendar."""
        names = []
        for i in range(60):  # summaries enough to fill an output buffer
            names.append(os.path.join(self.board, "calendar-with-a-long-name-%02d.cal" % i))
            with open(names[-1], "w") as f:
                f.write("07/%02d\tEntry of file %d\n" % (1 + i % 28, i))
        skipping = os.path.join(self.board, "skipping.cal")
        with open(skipping, "w") as f:
            f.write("07/04\tOne\nEaster\tnot a date here\n07/05\tTwo\n")
        cases = [
            ("standard output", 1, names, 2, b"tqimport: standard output: cannot write (", 60),
            ("standard error", 2, [skipping], 0, b"", 2),
            ("standard input", 0, ["-"], 2,
             b"tqimport: (standard input): cannot read (DOS error 6: invalid handle); no month file changed\n", 0),
        ]
        for what, fd, calendars, code, message, added in cases:
            with self.subTest(what):
                self.put_month(OLD_BYTES)
                done = self.import_into(*calendars, stdin=subprocess.DEVNULL, preexec_fn=lambda: os.close(fd))
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertTrue(done.stderr.startswith(message), done.stderr)
                data = self.month_bytes()
                if added == 0:
                    self.assertEqual(data, OLD_BYTES)
                else:
                    self.assertTrue(data.startswith(OLD_TEXT), len(data))
                    self.assertEqual(data[len(OLD_TEXT):].count(b"\r\n"), added, data[len(OLD_TEXT):])

    def fifo(self, name="fifo.cal"):
        path = os.path.join(self.board, name)
        os.mkfifo(path)
        return path

    def write_fifo_later(self, path, data, delay):
        """Writes to the FIFO once a reader has it open; none for 10 s, nothing."""
        def write():
            time.sleep(delay)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                try:
                    fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                except OSError:  # no reader yet
                    time.sleep(0.05)
                    continue
                os.set_blocking(fd, True)
                os.write(fd, data)
                os.close(fd)
                return
        writer = threading.Thread(target=write)
        writer.start()
        return writer

    def test_a_fifo_is_read_before_the_board_is_locked(self):
        fifo = self.fifo()
        including = os.path.join(self.board, "including.cal")
        with open(including, "w") as f:
            f.write('07/01\tBefore the FIFO\n#include "fifo.cal"\n07/02\tAfter the FIFO\n')
        for what, calendar in (("a FIFO", fifo), ("a FIFO included", including)):
            with self.subTest(what):
                self.put_month(OLD_BYTES)
                run = processes.start(self, [tqimport(), "--into", self.board, calendar], stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE)
                # While it waits for the FIFO's writer, the board is free:
                # another import goes ahead at once.
                time.sleep(0.3)
                other = self.import_into(self.calendar)
                self.assertEqual(other.returncode, 0, other.stderr)
                self.assertIn(b"TODAY.JUL: 1200 lines added", other.stdout)
                writer = self.write_fifo_later(fifo, b"07/03\tThrough the FIFO\n", 0)
                out, err = run.communicate(timeout=RUN_TIMEOUT)
                writer.join(timeout=RUN_TIMEOUT)
                self.assertEqual(run.returncode, 0, err)
                self.assertTrue(self.month_bytes().endswith(b"S0703Through the FIFO\r\n" if calendar == fifo else
                                                            b"S0701Before the FIFO\r\nS0703Through the FIFO\r\n"
                                                            b"S0702After the FIFO\r\n"), out)

    def test_a_break_while_a_fifo_waits_ends_the_run_and_leaves_the_board_free(self):
        fifo = self.fifo()
        including = os.path.join(self.board, "including.cal")
        with open(including, "w") as f:
            f.write('07/01\tBefore the FIFO\n#include "fifo.cal"\n')
        # Waiting for a writer in the open, and for bytes from a writer that
        # keeps the FIFO open and sends nothing.
        for what, calendar, silent_writer in (("in the open", fifo, False), ("in an included file's open",
                                                                             including, False),
                                              ("in the read", fifo, True)):
            with self.subTest(what):
                run = processes.start(self, [tqimport(), "--into", self.board, calendar], stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE)
                writer = os.open(fifo, os.O_RDWR) if silent_writer else None
                try:
                    time.sleep(0.5)
                    run.send_signal(signal.SIGTERM)
                    out, err = run.communicate(timeout=RUN_TIMEOUT)
                finally:
                    if writer is not None:
                        os.close(writer)
                self.assertEqual(run.returncode, 255, err)
                self.assertIn(b"tqimport: interrupted", err)
                self.assertNotIn(b"cannot read", err)
                self.assertEqual(self.month_bytes(), OLD_BYTES)
                # No lock is left held: an import right after, that tries
                # the lock once, goes ahead.
                done = self.import_into("--wait", "0", self.calendar)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.put_month(OLD_BYTES)

    def test_a_month_file_linked_elsewhere_locks_the_board_within_one_wait(self):
        # January lives in another directory: the board's lock holds it, not
        # that directory's.
        elsewhere = os.path.join(self.board, "elsewhere")
        os.mkdir(elsewhere)
        january = os.path.join(elsewhere, "january")
        with open(january, "wb") as f:
            f.write(b"S0101Old January\r\n")
        os.symlink(january, os.path.join(self.board, "TODAY.JAN"))
        with open(self.calendar, "a") as f:
            f.write("01/15\tNew in January\n")
        # Locks of every kind on the other directory and its lock file keep
        # no import waiting.
        directory = os.open(elsewhere, os.O_RDONLY)
        holder = self.hold_lock(elsewhere)
        try:
            fcntl.flock(directory, fcntl.LOCK_EX)
            saved = self.month_bytes()
            began = time.monotonic()
            done = processes.run([tqimport(), self.calendar], cwd=self.board, capture_output=True,
                                 timeout=RUN_TIMEOUT)
            self.assertLess(time.monotonic() - began, DEFAULT_WAIT)
        finally:
            os.close(holder)
            os.close(directory)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(january, "rb") as f:
            self.assertEqual(f.read(), b"S0101Old January\r\nS0115New in January\r\n")
        self.assertEqual(sorted(os.listdir(elsewhere)), [LOCK_FILE, "january"])
        self.assertTrue(os.path.isfile(os.path.join(self.board, LOCK_FILE)))

        # The board held, even with a read lock: both months wait, in one
        # wait for the whole import, and neither is changed.
        self.put_month(saved)
        with open(january, "wb") as f:
            f.write(b"S0101Old January\r\n")
        holder = self.hold_lock(self.board, fcntl.LOCK_SH)
        try:
            began = time.monotonic()
            run = self.start("--wait", str(SHORT_WAIT))
            out, err = run.communicate(timeout=RUN_TIMEOUT)
            waited = time.monotonic() - began
        finally:
            os.close(holder)
        self.assertEqual(run.returncode, 2, err)
        self.assertIn(BUSY % LOCK_FILE.encode(), err)
        # Said once, for the board, not for each month.
        self.assertEqual(err.count(b"the board's lock"), 1)
        # One wait for the whole import, not one for each month.
        self.assertGreaterEqual(waited, SHORT_WAIT)
        self.assertLess(waited, SHORT_WAIT + 0.9)
        self.assertEqual(self.month_bytes(), saved)
        with open(january, "rb") as f:
            self.assertEqual(f.read(), b"S0101Old January\r\n")


if __name__ == "__main__":
    unittest.main()

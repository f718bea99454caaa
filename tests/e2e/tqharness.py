"""Runs the built tqtoday the way a sysop does, and shows what came of it.

Each run gets a fresh temporary directory holding the fixture files it is
given, the date set through libfaketime (loaded with LD_PRELOAD, TZ=UTC), and
either a pseudo-terminal as its controlling terminal or no terminal at all.
The program paints its DOS screen on its terminal (/dev/tty), which here is
the pty; everything read from the pty's master side is kept (`stream`) and
fed to an 80 x 25 pyte screen. Standard output and standard error are pipes
of their own, so the run-time error line is seen apart from the screen.
Every wait has a deadline: a run that does not end in time is killed and the
test fails.

What a run gives back (`Result`): the exit code, stdout and stderr bytes, the
pty stream, the pyte screen (`row(n)`, `cursor`), the snapshots the screen
went through (`history()`), the bytes typed but never read by the program
(`unread_input`), and every regular file in the directory afterwards (name ->
bytes, None for a file the harness may not read; symbolic links, FIFOs and
devices are left out, as reading them could block or never end).

The programs are found through the environment (runenv.program), which
ctest sets:
  TQTODAY        the program under test (build/tqtoday)
  MAKE_USERFILE  the example board's user-file maker (build/tools/make_userfile)
  TQ_EXAMPLE_DIR the example board (example/ in the source tree)
Set TQ_E2E_KEEP=1 to keep the run directories (their paths go to stderr).

Running one test by hand, from the source tree after a build in build/:
  cd tests/e2e && PYTHONPATH=../support TQTODAY=../../build/tqtoday \\
    MAKE_USERFILE=../../build/tools/make_userfile TQ_EXAMPLE_DIR=../../example \\
    /usr/bin/python3 -B -m unittest -v test_nightly.NightlyRun.test_july_fourth
or through ctest: ctest --test-dir build -R e2e.nightly --output-on-failure

Needs Debian's python3-pyte and libfaketime.
"""

import fcntl
import functools
import os
import select
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time

try:
    import pyte
except ImportError as error:
    raise ImportError("the end-to-end tests need Debian's python3-pyte, used from "
                      "/usr/bin/python3") from error

import processes
from runenv import DEFAULT_DATE, HarnessError, faked_date_env, program

COLUMNS = 80
ROWS = 25
RUN_TIMEOUT = 10.0

# Written into the pty's slave side by the harness (an OSC sequence, which the
# screen ignores): once it comes out of the master side, everything the
# program wrote before it has been read.
_END_MARK = b"\x1b]tq-harness-end\x07"


def example_dir():
    path = os.environ.get("TQ_EXAMPLE_DIR")
    if not path or not os.path.isdir(path):
        raise HarnessError("TQ_EXAMPLE_DIR does not name the example board")
    return os.path.abspath(path)


def new_screen(columns=COLUMNS, rows=ROWS):
    screen = pyte.Screen(columns, rows)
    return screen, pyte.ByteStream(screen)


# Files above this many bytes are given in a run's result by their size.
LARGE_FILE = 64 * 1024 * 1024


class Result:
    def __init__(self, exit_code, stdout, stderr, stream, screen, files, unread_input, elapsed):
        self.exit_code = exit_code
        self.stdout = stdout
        self.stderr = stderr
        self.stream = stream          # bytes from the pty, None without a terminal
        self.screen = screen          # pyte.Screen, None without a terminal
        self.files = files            # name -> bytes, "/" between directories;
                                      # a file above LARGE_FILE bytes -> its size
        self.unread_input = unread_input
        self.elapsed = elapsed        # seconds from start to the program's end

    def row(self, number):
        """Screen row number (1-25), all 80 columns."""
        return self.screen.display[number - 1]

    def rows(self):
        return list(self.screen.display)

    @property
    def cursor(self):
        """(column, row) of the terminal's cursor, 1-based."""
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def dump(self):
        """The screen as text, for failure messages."""
        if self.screen is None:
            return "(no terminal)"
        lines = [f"{n + 1:2}|{line}|" for n, line in enumerate(self.screen.display)]
        return "\n".join(lines) + f"\ncursor (column, row) = {self.cursor}"

    def history(self):
        """The screens the stream went through: one snapshot (a list of 25
        rows) after each piece of the stream up to the next ESC, so that
        texts later overdrawn can still be found and ordered."""
        screen, stream = new_screen()
        snapshots = []
        data = self.stream
        start = 0
        while start < len(data):
            end = data.find(b"\x1b", start + 1)
            if end < 0:
                end = len(data)
            stream.feed(data[start:end])
            snapshots.append(list(screen.display))
            start = end
        return snapshots


def first_seen(snapshots, texts):
    """For each text, (snapshot index, row) of the first snapshot in which a
    row reads exactly that text (trailing blanks aside); None if never."""
    found = {}
    for index, snapshot in enumerate(snapshots):
        for row, line in enumerate(snapshot, start=1):
            line = line.rstrip()
            if line in texts and line not in found:
                found[line] = (index, row)
    return [found.get(text) for text in texts]


class Run:
    """One start of a program in a fresh directory. Use as a context manager;
    finish() waits for the end and gives the Result.

    args: the argument list (after the program's name), or shell: a command
      line for /bin/sh in which $TQTODAY names the program.
    files: name -> bytes, put into the directory first ("/" makes folders).
    terminal: a pty as controlling terminal; "stderr": a new session with no
      controlling terminal, the pty its stdin and stderr (as under su or
      setsid; stderr is then part of the stream); without, a new session with
      no terminal and stdin as given ("devnull" or "closed").
    type_ahead: printable bytes typed into the terminal before the start.
    prepare: called with the directory once the files are in, before the
      start: for what a bytes map cannot give (links, FIFOs, modes).
    environment: variables added to the program's environment.
    columns, rows: the size of the terminal (80 x 25 unless given).
    """

    def __init__(self, args=(), files=None, date=DEFAULT_DATE, terminal=True, stdin="devnull",
                 shell=None, type_ahead=b"", timeout=RUN_TIMEOUT, executable=None, prepare=None,
                 environment=None, columns=COLUMNS, rows=ROWS):
        self.deadline = time.monotonic() + timeout
        self.timeout = timeout
        self.size = (columns, rows)
        self.dir = tempfile.mkdtemp(prefix="tq-e2e-")
        self.stream = bytearray()
        self.stdout = bytearray()
        self.stderr = bytearray()
        self.master = self.slave = None
        self.process = None
        self.screen = self.feeder = None
        self.result = None
        try:
            for name, data in (files or {}).items():
                path = os.path.join(self.dir, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
            if prepare is not None:
                prepare(self.dir)
            exe = executable or program("TQTODAY")
            env = faked_date_env(date)
            env.update(environment or {})
            if shell is not None:
                env["TQTODAY"] = exe
                argv = ["/bin/sh", "-c", shell]
            else:
                argv = [exe, *args]
            if terminal == "stderr":
                self._start_with_terminal(argv, env, type_ahead, controlling=False)
            elif terminal:
                self._start_with_terminal(argv, env, type_ahead)
            else:
                self._start_without_terminal(argv, env, stdin)
            self.started = time.monotonic()
        except BaseException:
            self.close()
            raise

    # --- start ---------------------------------------------------------------

    def _start_with_terminal(self, argv, env, type_ahead, controlling=True):
        self.master, self.slave = os.openpty()
        columns, rows = self.size
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        os.set_blocking(self.master, False)
        self.screen, self.feeder = new_screen(columns, rows)
        if type_ahead:
            # The terminal echoes what is typed while nobody reads it raw;
            # the echo is taken in before the start, as on a real screen.
            os.write(self.master, type_ahead)
            echoed = len(self.stream)
            while len(self.stream) < echoed + len(type_ahead):
                self._pump(self._left())
        slave = self.slave

        def make_controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(
            argv, cwd=self.dir, env=env, stdin=slave, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE if controlling else slave, start_new_session=True,
            preexec_fn=make_controlling_terminal if controlling else None)
        self._watch_pipes()

    def _start_without_terminal(self, argv, env, stdin):
        close_stdin = None
        if stdin == "closed":
            def close_stdin():
                os.close(0)
        elif stdin != "devnull":
            raise ValueError(stdin)
        self.process = subprocess.Popen(
            argv, cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, start_new_session=True, preexec_fn=close_stdin)
        self._watch_pipes()

    def _watch_pipes(self):
        self.pipes = {pipe.fileno(): kept for pipe, kept in
                      ((self.process.stdout, self.stdout), (self.process.stderr, self.stderr)) if pipe}
        for fd in self.pipes:
            os.set_blocking(fd, False)

    # --- reading -------------------------------------------------------------

    def _left(self):
        return max(0.0, self.deadline - time.monotonic())

    def _pump(self, wait):
        """Reads what the pty and the pipes have, waiting at most wait seconds
        for the first of it. Returns whether anything came."""
        fds = list(self.pipes) if self.process else []
        if self.master is not None:
            fds.append(self.master)
        if not fds:
            time.sleep(wait)
            return False
        ready, _, _ = select.select(fds, [], [], wait)
        got = False
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if fd == self.master:
                if data:
                    self.stream += data
                    self.feeder.feed(data)
                    got = True
            elif data:
                self.pipes[fd] += data
                got = True
            else:
                del self.pipes[fd]  # end of the pipe
        return got

    def _fail(self, what):
        screen = Result(None, bytes(self.stdout), bytes(self.stderr), bytes(self.stream),
                        self.screen, {}, b"", 0).dump()
        self.kill()
        raise HarnessError(f"{what} within {self.timeout:g} s\nstdout: {bytes(self.stdout)!r}\n"
                           f"stderr: {bytes(self.stderr)!r}\nscreen:\n{screen}")

    def kill(self):
        """Ends the program and all it started (its process group), if it
        still runs, and waits for it with a deadline."""
        if self.process and self.process.returncode is None:
            processes.end(self.process)

    # --- steering ------------------------------------------------------------

    def running(self):
        return self.process.poll() is None

    def waiting_for_key(self):
        """Whether the terminal is in raw mode, as while the program reads a
        key (the master side reports the terminal's settings)."""
        lflag = termios.tcgetattr(self.master)[3]
        return not lflag & termios.ICANON

    def wait_for_key_read(self):
        """Waits until the program reads a key, and has everything it wrote
        before on the screen."""
        while not self.waiting_for_key():
            if not self.running():
                self._fail("the program ended instead of reading a key")
            if self._left() == 0:
                self._fail("the program did not read a key")
            self._pump(0.01)
        self._drain()

    def _drain(self):
        """Reads the terminal up to a mark written behind what is in it now,
        and takes the mark out of the stream again (the screen ignores it)."""
        start = len(self.stream)
        os.write(self.slave, _END_MARK)
        while self.stream.find(_END_MARK, start) < 0:
            if self._left() == 0:
                self._fail("the terminal output did not drain")
            self._pump(min(0.05, self._left()))
        at = self.stream.find(_END_MARK, start)
        del self.stream[at:at + len(_END_MARK)]

    def wait_for_text(self, text):
        """Waits until text stands somewhere on the screen."""
        while not any(text in line for line in self.screen.display):
            if self._left() == 0:
                self._fail(f"{text!r} did not appear on the screen")
            if not self._pump(0.05) and not self.running():
                self._fail(f"the program ended before {text!r} appeared")

    def resize(self, columns, rows):
        """Resizes the terminal, as a window is resized (the program gets
        SIGWINCH), and waits until the program has drawn the screen anew."""
        start = len(self.stream)
        self.size = (columns, rows)
        self.screen.resize(lines=rows, columns=columns)
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        while self.stream.find(b"\x1b[2J", start) < 0:
            if self._left() == 0:
                self._fail("the program did not draw the resized screen")
            self._pump(min(0.05, self._left()))
        self._drain()

    def type(self, keys):
        os.write(self.master, keys)

    def stays_running(self, seconds):
        """Reads for the given time; whether the program was still running."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            self._pump(min(0.05, until - time.monotonic()))
            if not self.running():
                return False
        return True

    def finish(self):
        """Waits for the end (failing after the deadline) and collects."""
        while self.process.poll() is None:
            if self._left() == 0:
                self._fail("the program did not end")
            self._pump(min(0.05, self._left()))
        elapsed = time.monotonic() - self.started
        while self.pipes:
            if self._left() == 0:
                self._fail("standard output was not closed")
            self._pump(min(0.05, self._left()))
        unread = b""
        if self.master is not None:
            self._drain()
            self.screen, feeder = new_screen(*self.size)
            feeder.feed(bytes(self.stream))
            unread = self._unread_input()
        self.result = Result(self.process.returncode, bytes(self.stdout), bytes(self.stderr),
                             bytes(self.stream) if self.master is not None else None,
                             self.screen, self._files(), unread, elapsed)
        return self.result

    def _unread_input(self):
        """What was typed and is still waiting to be read from the terminal."""
        mode = termios.tcgetattr(self.slave)
        mode[3] &= ~(termios.ICANON | termios.ECHO)
        mode[6][termios.VMIN] = 0
        mode[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, mode)
        left = b""
        while True:
            data = os.read(self.slave, 1024)
            if not data:
                return left
            left += data

    def _files(self):
        files = {}
        for root, _, names in os.walk(self.dir):
            for name in names:
                path = os.path.join(root, name)
                if not stat.S_ISREG(os.lstat(path).st_mode):
                    continue
                name = os.path.relpath(path, self.dir).replace(os.sep, "/")
                size = os.lstat(path).st_size
                if size > LARGE_FILE:
                    files[name] = size  # a sparse file of gigabytes is not read
                    continue
                try:
                    with open(path, "rb") as f:
                        files[name] = f.read()
                except PermissionError:
                    files[name] = None  # a file the test made unreadable
        return files

    # --- end -----------------------------------------------------------------

    def close(self):
        self.kill()
        if self.process:
            for pipe in (self.process.stdout, self.process.stderr):
                if pipe:
                    pipe.close()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None
        if os.environ.get("TQ_E2E_KEEP"):
            print(f"kept {self.dir}", file=sys.stderr)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def run(args=(), **options):
    """Starts the program, waits for its end without typing, gives the Result."""
    with Run(args, **options) as r:
        return r.finish()


def user_record(name, birth_date, filler=b"\0"):
    """One 315-byte record of the board's user file: the name length-prefixed
    at 0, the birth date length-prefixed at 105, every other byte filler."""
    record = bytearray(filler * 315)
    record[0] = len(name)
    record[1:1 + len(name)] = name
    record[105] = len(birth_date)
    record[106:106 + len(birth_date)] = birth_date
    assert len(record) == 315
    return bytes(record)


def crlf(*lines):
    """Lines as a DOS text file: each ended by CR LF."""
    return b"".join(line + b"\r\n" for line in lines)


@functools.lru_cache(maxsize=None)
def file_modes_bind():
    """Whether this user is refused a file without read permission (not so
    for root): tests that take a file's permissions away need it."""
    with tempfile.TemporaryDirectory(prefix="tq-e2e-") as directory:
        path = os.path.join(directory, "probe")
        with open(path, "wb"):
            pass
        os.chmod(path, 0)
        try:
            with open(path, "rb"):
                return False
        except PermissionError:
            return True

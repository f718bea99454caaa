"""Runs the Windows build under wine and the Linux build natively on the same
fixture, so that the tests can compare what the two leave behind.

Each run gets a fresh temporary directory holding the fixture's files, the
date through libfaketime (loaded into wine as into the Linux program: wine's
clock is the host's), TZ=UTC, no terminal (so under wine no console) and an
empty standard input. What a run gives back (`Outcome`): the exit code,
stdout and stderr bytes, and every file in the directory afterwards
(name -> bytes, "/" between directories).

The programs and the wine prefix are named by the environment (see
tests/support/runenv.py), which run_windows_tests.sh sets:
  TQTODAY          the Linux build's program (build/tqtoday)
  TQTODAY_EXE      the Windows build's program (build-windows/TQTODAY.EXE)
  TQ_SHARE_HOLDER  the holder of the sharing tests (build-windows/tests/tq_share_holder.exe)
  WINEPREFIX       the wine prefix, created and with its server running
"""

import os
import shutil
import subprocess
import tempfile
import time

import runenv

RUN_TIMEOUT = 30.0
WINE = "/usr/bin/wine"


class Outcome:
    def __init__(self, exit_code, stdout, stderr, files):
        self.exit_code = exit_code
        self.stdout = stdout
        self.stderr = stderr
        self.files = files

    def __repr__(self):
        return (f"exit code {self.exit_code}, stdout {self.stdout!r}, stderr {self.stderr!r}, "
                f"files {sorted(self.files)}")


def wine_env(date):
    """The Linux program's environment, and what wine needs."""
    return runenv.wine_env(runenv.faked_date_env(date))


def files_of(directory, leave_out=()):
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, directory).replace(os.sep, "/")
            if relative in leave_out:
                continue
            with open(path, "rb") as f:
                files[relative] = f.read()
    return files


class Directory:
    """A fresh directory with the fixture's files; removed at the end."""

    def __init__(self, files):
        self.path = tempfile.mkdtemp(prefix="tq-win-")
        for name, data in files.items():
            path = os.path.join(self.path, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if os.environ.get("TQ_E2E_KEEP"):
            print(f"kept {self.path}")
        else:
            shutil.rmtree(self.path, ignore_errors=True)
        return False


class FullDisk:
    """A directory on a small file system of its own (a tmpfs mount, which
    needs root) that holds the fixture's files and is then filled up to the
    last byte; unmounted at the end. Raises OSError when it cannot mount."""

    SIZE = "16k"

    def __init__(self, files):
        self.path = tempfile.mkdtemp(prefix="tq-full-")
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.SIZE}", "tmpfs", self.path],
                              capture_output=True, check=False)
        if done.returncode != 0:
            os.rmdir(self.path)
            raise OSError(f"cannot mount a tmpfs: {done.stderr.decode(errors='replace').strip()}")
        for name, data in files.items():
            with open(os.path.join(self.path, name), "wb") as f:
                f.write(data)
        try:
            with open(os.path.join(self.path, "FILL"), "wb") as f:
                while True:
                    f.write(b"\0" * 512)
                    f.flush()
        except OSError:
            pass  # full

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run(["umount", self.path], check=False)
        os.rmdir(self.path)
        return False


def run_in(directory, argv, env, leave_out=()):
    try:
        done = subprocess.run(argv, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, start_new_session=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired as error:
        raise runenv.HarnessError(f"{argv} did not end within {RUN_TIMEOUT:g} s") from error
    return Outcome(done.returncode, done.stdout, done.stderr, files_of(directory, leave_out))


def check_wine_args(args):
    # wine quotes an argument with a blank, a tab or a double quote when it
    # makes the Windows command line, and the program would see the quoting;
    # such command lines go through a batch file instead (run_windows_batch).
    for arg in args:
        if not arg or any(c in arg for c in " \t\""):
            raise ValueError(f"argument {arg!r} cannot pass through wine's argv unchanged")


def run_linux(args, files, date):
    with Directory(files) as d:
        return run_in(d.path, [runenv.program("TQTODAY"), *args], runenv.faked_date_env(date))


def run_windows(args, files, date):
    check_wine_args(args)
    with Directory(files) as d:
        return run_in(d.path, [WINE, runenv.program("TQTODAY_EXE"), *args], wine_env(date))


def run_windows_batch(batch_lines, files, date):
    """Runs a batch file with wine's cmd in a directory that holds the
    fixture and TQTODAY.EXE, as a board's nightly job does. The batch file and
    the program are left out of the files."""
    batch = b"".join(line + b"\r\n" for line in batch_lines)
    with Directory({**files, "NIGHTLY.BAT": batch}) as d:
        shutil.copy(runenv.program("TQTODAY_EXE"), os.path.join(d.path, "TQTODAY.EXE"))
        return run_in(d.path, [WINE, "cmd", "/c", "NIGHTLY.BAT"], wine_env(date),
                      leave_out=("NIGHTLY.BAT", "TQTODAY.EXE"))


class Holder:
    """tq_share_holder under wine, holding files of a run's directory open
    with the given access and share flags (see share_holder.cpp) until the
    end of the with-block."""

    def __init__(self, directory, access, share, names):
        argv = [WINE, runenv.program("TQ_SHARE_HOLDER"), access, share, *names]
        self.process = subprocess.Popen(argv, cwd=directory, env=wine_env("2024-01-01 00:00:00"),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + RUN_TIMEOUT
        line = b""
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            byte = self.process.stdout.read(1)
            if not byte:
                break
            line += byte
        if line.strip() != b"held":
            self.close()
            raise runenv.HarnessError(f"the holder did not hold {names} ({access}, share {share}): {line!r}")

    def close(self):
        if self.process.stdin:
            self.process.stdin.close()
            self.process.stdin = None
        try:
            self.process.wait(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def run_windows_beside_holder(args, files, date, access, share, held):
    """A Windows run while a second process holds the files named in held."""
    check_wine_args(args)
    with Directory(files) as d:
        with Holder(d.path, access, share, held):
            return run_in(d.path, [WINE, runenv.program("TQTODAY_EXE"), *args], wine_env(date))

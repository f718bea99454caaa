"""The programs that the tests start, each ended whatever becomes of the test.

Every program is started in a session, and so a process group, of its own.
When a test is done with it, or an exception (a failed assertion, a
timeout, a break) leaves the test, the whole group is killed, with whatever
the program itself started, and waited for with a deadline. Nothing a test
starts outlives it: no import left blocked on a FIFO, no program left
spinning after a run that timed out.

  run(argv, timeout=..., ...)   subprocess.run's arguments, with a timeout
                                that must be given; the group is killed at
                                the end, and on any exception
  start(test, argv, ...)        subprocess.Popen's arguments; the group is
                                killed in the test's clean-up (addCleanup),
                                so the test may wait for it as it likes
  end(process)                  kills the group of a started process, waits
                                for it and closes its pipes

The end-to-end tests (tests/e2e*), the tests of the set-up and of the
package import this module from tests/support, which ctest puts on
PYTHONPATH.
"""

import os
import signal
import subprocess

# How long a killed group may take to be gone; a SIGKILL takes effect at
# once, unless the process is stuck in the kernel.
END_TIMEOUT = 30


class ProcessLeftRunning(AssertionError):
    """A killed program did not end within END_TIMEOUT."""


def _kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass  # the group is gone (or holds only others' processes, which we may not end)


def end(process):
    """Kills the group of `process` (all of it: the program and what it
    started), waits for the program and closes the pipes to it."""
    _kill_group(process.pid)
    try:
        process.wait(timeout=END_TIMEOUT)
    except subprocess.TimeoutExpired as error:
        raise ProcessLeftRunning(f"{process.args!r} still runs {END_TIMEOUT} s after SIGKILL") from error
    finally:
        for pipe in (process.stdin, process.stdout, process.stderr):
            if pipe:
                pipe.close()


def start(test, argv, **options):
    """Starts `argv` in a session of its own, as subprocess.Popen does with
    `options`; the test's clean-up ends it (see end)."""
    options.pop("start_new_session", None)
    process = subprocess.Popen(argv, start_new_session=True, **options)
    test.addCleanup(end, process)
    return process


def run(argv, *, timeout, input=None, capture_output=False, check=False, **options):
    """subprocess.run(argv, ...) in a session of its own, with a timeout
    that every caller gives. Once the program has ended, what it left
    running in its group is killed; on a timeout or any other exception the
    whole group is, before the exception goes on."""
    if capture_output:
        options["stdout"] = options["stderr"] = subprocess.PIPE
    if input is not None:
        options["stdin"] = subprocess.PIPE
    options.pop("start_new_session", None)
    process = subprocess.Popen(argv, start_new_session=True, **options)
    try:
        stdout, stderr = process.communicate(input, timeout=timeout)
    except BaseException:
        end(process)
        raise
    # The group outlives its first process while anything in it runs, so
    # its id is not yet anyone else's.
    _kill_group(process.pid)
    for pipe in (process.stdin, process.stdout, process.stderr):
        if pipe:
            pipe.close()
    done = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    if check:
        done.check_returncode()
    return done

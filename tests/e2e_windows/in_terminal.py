"""Runs a command on a terminal of its own, as a program started from a
console window: a new pseudo-terminal of 80 x 25 as its controlling terminal
and its standard handles. wine gives a Windows program started so a console
on that terminal. Nothing is typed. What the command writes is passed on to
standard output; the exit code is the command's.

  /usr/bin/python3 in_terminal.py COMMAND [ARGUMENT...]
"""

import fcntl
import os
import select
import struct
import subprocess
import sys
import termios
import time

COLUMNS = 80
ROWS = 25
TIMEOUT = 120.0


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))

    def make_controlling_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                               preexec_fn=make_controlling_terminal)
    os.close(slave)
    deadline = time.monotonic() + TIMEOUT
    out = sys.stdout.buffer
    # The end of the command is its exit, not the end of the terminal's
    # output: a console host may keep the terminal open a little longer.
    while process.poll() is None:
        if time.monotonic() > deadline:
            process.kill()
            process.wait()
            print(f"\nin_terminal: {argv[0]} did not end within {TIMEOUT:g} s", file=sys.stderr)
            return 1
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                out.write(os.read(master, 65536))
            except OSError:
                pass
    while select.select([master], [], [], 0.2)[0]:
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        out.write(data)
    out.flush()
    os.close(master)
    return process.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

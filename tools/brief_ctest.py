"""Runs ctest with the given arguments and shows its report briefly, for
`make test`: the line of each passed test is left out (on a terminal the
test last passed shows on one status line, cut to the terminal's width),
every other line is passed on whole: each test that failed, timed out or
was skipped with its full name, the output that --output-on-failure gives,
and ctest's summary. Exits with ctest's exit code. Every test's own lines
stay in the build's Testing/Temporary/LastTest.log."""

import os
import re
import shutil
import subprocess
import sys

# "  12/390 Test  #12: NAME ........   Passed    0.01 sec", the status
# "***Failed", "***Skipped", "***Timeout", "Not Run" and the like. The name
# may hold blanks (a parameter's "# GetParam() = ..."); ctest pads it with
# at least three dots.
RESULT_LINE = re.compile(r"^\s*(\d+)/(\d+) Test\s+#\d+: (.+?) \.{3,}\s*(?:\*\*\*)?(\S.*?)\s+([\d.]+) sec$")
START_LINE = re.compile(r"^\s+Start\s+\d+: ")
PASSED = "Passed"
CLEAR_LINE = "\r\033[K"


class Report:
    def __init__(self, out, terminal):
        self.out = out
        self.terminal = terminal
        self.status_shown = False

    def line(self, text):
        if START_LINE.match(text):
            return
        result = RESULT_LINE.match(text)
        if result and result[4] == PASSED:
            if self.terminal:
                status = f"{result[1]}/{result[2]} {result[3]}"
                width = shutil.get_terminal_size().columns - 1
                self.out.write(CLEAR_LINE + status[:width])
                self.out.flush()
                self.status_shown = True
            return
        self.clear_status()
        if result:
            text = f"{result[1]}/{result[2]} {result[4]}: {result[3]} ({result[5]} sec)"
        self.out.write(text + "\n")
        self.out.flush()

    def clear_status(self):
        if self.status_shown:
            self.out.write(CLEAR_LINE)
            self.status_shown = False


def main(arguments):
    report = Report(sys.stdout, sys.stdout.isatty())
    with subprocess.Popen(["ctest", *arguments], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace") as ctest:
        for text in ctest.stdout:
            report.line(text.rstrip("\n"))
    report.clear_status()
    sys.stdout.flush()
    return ctest.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

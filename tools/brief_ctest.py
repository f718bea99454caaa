"""Runs ctest with the given arguments and shows its report briefly, for
`make test`: the line of each passed test is left out (on a terminal the
test last passed shows on one status line, cut to the terminal's width),
every other line is passed on whole: each test that failed, timed out or
was skipped with its full name, the output that --output-on-failure gives,
and ctest's summary. Every test's own lines stay in the build's
Testing/Temporary/LastTest.log; from there the skips inside a test that
passed (a Python test module's skipped cases, which ctest counts as passed)
are shown after the summary, each with its ctest test, the case and the
reason, and so is the reason of each test that ctest reports skipped.

Exits with ctest's exit code; with TQ_ONLY_ROOT_SKIPS=1 in the environment
(CI's pass as an ordinary user, the sanitizer build, sets it) also with 1
when a skip's reason starts neither with "needs root" nor with "needs a
build without the address sanitizer" (a limit on the address space, which
the sanitizer's shadow memory overruns; CI's pass as root runs them): there
every other skip is a fault."""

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
# LastTest.log: "12/390 Test: NAME" opens each test's part. A Python case
# skipped: "DESCRIPTION ... skipped 'REASON'" (unittest -v); a GoogleTest
# case: "FILE:LINE: Skipped", its reason on the lines up to "[  SKIPPED ] CASE".
LOG = os.path.join("Testing", "Temporary", "LastTest.log")
LOG_TEST = re.compile(r"^\d+/\d+ Test: (.+)$")
PYTHON_SKIP = re.compile(r"^\s*(.+?) \.\.\. skipped (['\"])(.*)\2$")
GTEST_SKIP = re.compile(r"^.+:\d+: Skipped$")
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+)")
ONLY_ROOT_SKIPS = "TQ_ONLY_ROOT_SKIPS"
ROOT_REASON = "needs root"
# The other skip CI's ordinary-user pass allows: a test of an address-space
# limit, which that pass's sanitizer build cannot meet and the root pass runs.
UNSANITIZED_REASON = "needs a build without the address sanitizer"
ALLOWED_REASONS = (ROOT_REASON, UNSANITIZED_REASON)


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


def skips_in_log(lines):
    """(ctest test, case, reason) of every skip that the log's tests report."""
    skips = []
    test = None
    reason = None
    for text in lines:
        text = text.rstrip("\n")
        if LOG_TEST.match(text):
            test = LOG_TEST.match(text)[1]
            reason = None
        elif PYTHON_SKIP.match(text):
            skipped = PYTHON_SKIP.match(text)
            skips.append((test, skipped[1], skipped[3]))
        elif GTEST_SKIP.match(text):
            reason = []
        elif reason is not None and GTEST_SKIPPED.match(text):
            skips.append((test, GTEST_SKIPPED.match(text)[1], " ".join(reason)))
            reason = None
        elif reason is not None:
            reason.append(text.strip())
    return skips


def test_dir(arguments):
    for i, argument in enumerate(arguments):
        if argument == "--test-dir" and i + 1 < len(arguments):
            return arguments[i + 1]
        if argument.startswith("--test-dir="):
            return argument.split("=", 1)[1]
    return "."


def show_skips(out, arguments):
    """Shows every skip in the log; returns those that CI's pass as an
    ordinary user would not allow, when it asks (TQ_ONLY_ROOT_SKIPS)."""
    try:
        with open(os.path.join(test_dir(arguments), LOG), errors="replace") as log:
            skips = skips_in_log(log)
    except FileNotFoundError:
        return []
    if skips:
        out.write(f"\nSkipped ({len(skips)}):\n")
        for test, case, reason in skips:
            out.write(f"  {test}: {case}: {reason}\n")
    if os.environ.get(ONLY_ROOT_SKIPS) != "1":
        return []
    return [skip for skip in skips if not skip[2].startswith(ALLOWED_REASONS)]


def main(arguments):
    report = Report(sys.stdout, sys.stdout.isatty())
    with subprocess.Popen(["ctest", *arguments], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace") as ctest:
        for text in ctest.stdout:
            report.line(text.rstrip("\n"))
    report.clear_status()
    refused = show_skips(sys.stdout, arguments)
    for test, case, reason in refused:
        sys.stdout.write(f"{ONLY_ROOT_SKIPS}=1: skipped for a reason other than \"{ROOT_REASON}\" or "
                         f"\"{UNSANITIZED_REASON}\": "
                         f"{test}: {case}: {reason}\n")
    sys.stdout.flush()
    return ctest.returncode or (1 if refused else 0)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

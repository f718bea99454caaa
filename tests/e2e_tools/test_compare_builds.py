"""tools/compare_builds.py, the comparison of two builds on random boards,
run on the built programs against themselves and against builds that differ
from them in one way each: it finds no difference where there is none, and
names each difference where there is one.

The "builds" that differ are folders of shell scripts that run the built
programs and change one thing: an exit status, a standard output, a
standard error, a file of the board. The programs come from TQTODAY, TQCHECK
and TQIMPORT (ctest sets them); POSIX only.
"""

import os
import re
import sys
import tempfile
import unittest

import processes
import runenv

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compare_builds.py")
RUN_TIMEOUT = 300
PROGRAMS = {"tqtoday": "TQTODAY", "tqcheck": "TQCHECK", "tqimport": "TQIMPORT"}

# One change each, the shell lines run after the real program (its status in
# $status, its arguments in "$@"), and the difference the tool must name.
CHANGES = [
    ("tqtoday", 'case " $* " in *" /U "*) status=3;; esac', "tqtoday /U: exit status"),
    ("tqtoday", 'case " $* " in *" /U "*) ;; *) echo changed >&2;; esac', "tqtoday: standard error"),
    ("tqcheck", '[ $# -gt 0 ] && echo changed', "tqcheck TODAY.JUL: standard output"),
    ("tqimport", 'chmod g+w "$6/TODAY.JUL"', "tqimport, files after it: TODAY.JUL"),
    ("tqimport", 'printf x >> "$6/TODAY.AUG"', "tqimport, files after it: TODAY.AUG"),
]


@unittest.skipIf(sys.platform == "win32", "the changed builds are shell scripts")
class CompareBuildsTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def build(self, name, changed=None, change=""):
        """A folder that stands for a build: the built programs, one of them
        `changed` by a script that runs it and then `change`."""
        folder = os.path.join(self.scratch.name, name)
        os.makedirs(folder)
        for program, variable in PROGRAMS.items():
            path = os.path.join(folder, program)
            if program == changed:
                with open(path, "w") as script:
                    script.write(f'#!/bin/sh\n"{runenv.program(variable)}" "$@"\nstatus=$?\n{change}\nexit $status\n')
                os.chmod(path, 0o755)
            else:
                os.symlink(runenv.program(variable), path)
        return folder

    def compare(self, old, new, boards):
        result = processes.run([sys.executable, TOOL, old, new, "--boards", str(boards), "--seed", "7"],
                               capture_output=True, timeout=RUN_TIMEOUT)
        return result.returncode, result.stdout.decode()

    def test_the_same_build_gives_no_difference_with_imports_both_added_and_refused(self):
        status, output = self.compare(self.build("old"), self.build("new"), 12)
        self.assertEqual(status, 0, output)
        tally = re.search(r"12 boards, (\d+) imports that added lines, (\d+) refused: no difference", output)
        self.assertIsNotNone(tally, output)
        self.assertGreater(int(tally.group(1)), 0, "imports that add lines are compared")
        self.assertGreater(int(tally.group(2)), 0, "refused imports are compared")

    def test_each_kind_of_difference_is_named(self):
        old = self.build("old")
        for n, (program, change, named) in enumerate(CHANGES):
            with self.subTest(named):
                status, output = self.compare(old, self.build(f"changed{n}", program, change), 3)
                self.assertEqual(status, 1, output)
                self.assertRegex(output, rf"board \d \(\w+\): {re.escape(named)} differs")
                self.assertRegex(output, r"\d+ differences\n$")


if __name__ == "__main__":
    unittest.main()

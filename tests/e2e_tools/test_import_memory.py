"""TQIMPORT's memory against the size of the month file, on a real host.

Under an address-space limit of 60 MB, a month file of 35 MB (700,000
distinct lines) is imported into: memory holds the calendar's entries for
the month, not the month file, so the import goes through. A calendar
whose one month has 600,000 entries does not fit the same limit: the run
ends with a reason and exit status 2, and no month file changed. The
sanitizer build reserves far more address space than any limit leaves, so
it is skipped there. POSIX only: the limit is the host's own.
"""

import os
import resource
import tempfile
import unittest

import processes
import runenv

RUN_TIMEOUT = 60
ADDRESS_SPACE_LIMIT = 60_000_000
# Lines of the other months' days, which leave July's days free.
OTHER_MONTHS = (1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12)
OLD_TEXT = b"".join(b"S%02d%02d%07d a line of its own, kept by the sysop\r\n" % (OTHER_MONTHS[i % 11], 1 + i % 28, i)
                    for i in range(700_000))
CALENDAR = "".join("07/%02d\tEntry %d of the day\n" % (1 + i % 31, i) for i in range(700))
CROWDED_MONTH = "".join("07/%02d\tA July entry of the crowded calendar, number %d\n" % (1 + i % 31, i)
                        for i in range(600_000))
OUT_OF_MEMORY = b"tqimport: not enough memory for the import; no month file changed\n"


def tqimport():
    return runenv.program("TQIMPORT")


def built_with_address_sanitizer(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))


@unittest.skipIf(os.environ.get("TQ_RUN_WITH"), "an address-space limit of the POSIX host")
class ImportMemory(unittest.TestCase):
    def setUp(self):
        if built_with_address_sanitizer(tqimport()):
            self.skipTest("needs a build without the address sanitizer, whose shadow memory takes more address "
                          "space than the limit leaves")
        self.tmp = tempfile.TemporaryDirectory()
        self.board = self.tmp.name
        self.month = os.path.join(self.board, "TODAY.JUL")
        with open(self.month, "wb") as f:
            f.write(OLD_TEXT)

    def tearDown(self):
        self.tmp.cleanup()

    def import_under_limit(self, calendar_text):
        calendar = os.path.join(self.board, "calendar")
        with open(calendar, "w") as f:
            f.write(calendar_text)
        return processes.run([tqimport(), "--into", self.board, calendar], timeout=RUN_TIMEOUT,
                             capture_output=True, preexec_fn=limit_address_space)

    def month_bytes(self):
        with open(self.month, "rb") as f:
            return f.read()

    def test_a_large_month_file_is_imported_into_within_the_limit(self):
        run = self.import_under_limit(CALENDAR)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"TODAY.JUL: 700 lines added, 0 already there", run.stdout)
        data = self.month_bytes()
        self.assertTrue(data.startswith(OLD_TEXT))
        self.assertEqual(data.count(b"\r\n"), 700_000 + 700)

    def test_a_month_of_too_many_entries_ends_with_a_reason_and_changes_nothing(self):
        run = self.import_under_limit(CROWDED_MONTH)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(run.stderr, OUT_OF_MEMORY)
        self.assertEqual(self.month_bytes(), OLD_TEXT)
        self.assertEqual(sorted(os.listdir(self.board)), [".tqimport.lock", "TODAY.JUL", "calendar"])


if __name__ == "__main__":
    unittest.main()

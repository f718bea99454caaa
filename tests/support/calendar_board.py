"""A fresh board in a temporary directory, with a calendar to import into
it: the start of the import tests that run the built TQIMPORT on a real
host. `month` is the board's TODAY.JUL, which the test makes (or not);
`calendar` holds the class's CALENDAR text."""

import os
import tempfile
import unittest


class CalendarBoard(unittest.TestCase):
    CALENDAR = ""

    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.board = tmp.name
        self.month = os.path.join(self.board, "TODAY.JUL")
        self.calendar = os.path.join(self.board, "calendar")
        with open(self.calendar, "w") as f:
            f.write(self.CALENDAR)

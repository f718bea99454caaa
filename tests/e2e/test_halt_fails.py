"""TQTODAY_HALT_FAILS, as the nightly service and the crontab line set it: a
halt then ends with its own exit code, so that the job is seen to fail; every
other end of the run keeps its exit code, and without the variable a halt
ends with 0, as batch files expect."""

import unittest

import board
from tqharness import run

HALT_FAILS = "TQTODAY_HALT_FAILS"
HALT_FAILS_EXIT_CODE = 253
# Each halt: its parameters and the board's files.
HALTS = {
    "no output name": (["/S", "BBS"], {"TODAY.JUL": board.TODAY_JUL}),
    "no board name": (["/O", "W"], {"TODAY.JUL": board.TODAY_JUL}),
    "no month file": (board.NIGHTLY_ARGS, {"TODAY.JUN": board.TODAY_JUL}),
    "nothing selected": (["/O", "W", "/S", "BBS", "/G", "/H", "/R"], {"TODAY.JUL": board.TODAY_JUL}),
    # The nightly service's switches when no drop-in of the board gives any.
    "the service's default switches": (["/N"], {"TODAY.JUL": board.TODAY_JUL}),
}


class HaltFails(unittest.TestCase):
    def test_a_halt_fails_only_when_the_variable_is_set(self):
        for value, code in (("1", HALT_FAILS_EXIT_CODE), ("yes", HALT_FAILS_EXIT_CODE), ("0", 0), ("", 0),
                            (None, 0)):
            environment = {} if value is None else {HALT_FAILS: value}
            for name, (args, files) in HALTS.items():
                with self.subTest(value=value, halt=name):
                    result = run(args, files=files, terminal=False, environment=environment)
                    self.assertEqual(result.exit_code, code, result.dump())
                    self.assertEqual(result.stdout, b"")
                    # The reason stays on standard error, for the journal or the log.
                    self.assertIn(b"TQTODAY Halting!\n", result.stderr)
                    self.assertEqual(result.files, files)

    def test_every_other_end_keeps_its_exit_code(self):
        environment = {HALT_FAILS: "1"}
        files = {"TODAY.JUL": board.TODAY_JUL, "TQUSERS.DAT": board.TQUSERS_DAT}
        night = run(board.NIGHTLY_ARGS, files=files, terminal=False, environment=environment)
        self.assertEqual((night.exit_code, night.stderr), (0, b""))
        self.assertIn("WELCOME2.BBS", night.files)
        # The usage screen is no halt.
        usage = run([], terminal=False, environment=environment, timeout=5)
        self.assertEqual(usage.exit_code, 0)
        failed = run(["/O", "NOSUCHDIR\\WELCOME2", "/S", "BBS"], files=files, terminal=False,
                     environment=environment)
        self.assertEqual(failed.exit_code, 3)
        self.assertRegex(failed.stdout, rb"^Runtime error 003 at ")
        # So is a refused preview date.
        refused = run(board.NIGHTLY_ARGS, files=files, terminal=False,
                      environment={**environment, "TQTODAY_DATE": "2026-02-30"})
        self.assertEqual(refused.exit_code, 254)


if __name__ == "__main__":
    unittest.main()

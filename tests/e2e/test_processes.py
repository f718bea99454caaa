"""tests/support/processes.py: what a test starts ends with the test, the
programs that it started in turn among them, whether the run ends, times
out or the test fails while it runs."""

import os
import subprocess
import time
import unittest

import processes

# A shell that leaves a child running in its group, and says its number.
LEAVES_A_CHILD = ["/bin/sh", "-c", "sleep 300 >/dev/null 2>&1 & echo $!; exec sleep 300"]
LEAVES_A_CHILD_AND_ENDS = ["/bin/sh", "-c", "sleep 300 >/dev/null 2>&1 & echo $!"]


def ended(pid, within=10.0):
    """Whether the process is gone (or a zombie, which runs no more) within
    `within` seconds."""
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


class Processes(unittest.TestCase):
    def test_a_run_that_ends_leaves_nothing_of_its_group(self):
        done = processes.run(LEAVES_A_CHILD_AND_ENDS, capture_output=True, text=True, timeout=10)
        self.assertEqual(done.returncode, 0)
        self.assertTrue(ended(int(done.stdout)))

    def test_a_run_that_times_out_is_ended_with_its_group(self):
        with self.assertRaises(subprocess.TimeoutExpired) as timed_out:
            processes.run(LEAVES_A_CHILD, stdout=subprocess.PIPE, text=True, timeout=1)
        self.assertTrue(ended(int(timed_out.exception.output)))

    def test_a_start_is_ended_with_its_group_when_the_test_is_done(self):
        pids = []

        class Started(unittest.TestCase):
            def test_fails_while_it_runs(self):
                process = processes.start(self, LEAVES_A_CHILD, stdout=subprocess.PIPE)
                pids.extend([process.pid, int(process.stdout.readline())])
                self.fail("on purpose")

        result = unittest.TestResult()
        Started("test_fails_while_it_runs").run(result)
        self.assertEqual(len(result.failures), 1)
        self.assertEqual(len(pids), 2)
        self.assertTrue(all(ended(pid) for pid in pids), pids)

    def test_every_run_has_a_timeout(self):
        with self.assertRaises(TypeError):
            processes.run(["/bin/true"])


if __name__ == "__main__":
    unittest.main()

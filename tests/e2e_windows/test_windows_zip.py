"""The zip that `make windows-package` makes, as a sysop unpacks it: the
three programs, the README written for Windows as a Windows text file, the
licence, the sample nightly batch file (the README's own) and the example
board.

TQ_WINDOWS_BUILD_DIR names the Windows build directory, where cpack has made
the zip (run_windows_tests.sh does both).
"""
import glob
import os
import pathlib
import re
import unittest
import zipfile

REPO = pathlib.Path(__file__).resolve().parents[2]
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]


def crlf(text):
    return text.replace(b"\n", b"\r\n")


class WindowsZip(unittest.TestCase):
    def setUp(self):
        build = os.environ.get("TQ_WINDOWS_BUILD_DIR")
        self.assertTrue(build, "TQ_WINDOWS_BUILD_DIR is not set")
        zips = glob.glob(os.path.join(build, "tqtoday-*-win64.zip"))
        self.assertEqual(len(zips), 1, zips)
        self.zip = zipfile.ZipFile(zips[0])
        self.addCleanup(self.zip.close)
        self.top = pathlib.Path(zips[0]).name[:-len(".zip")]

    def read(self, name):
        return self.zip.read(f"{self.top}/{name}")

    def test_holds_the_programs_the_texts_and_the_example_board(self):
        names = sorted(n[len(self.top) + 1:] for n in self.zip.namelist() if not n.endswith("/"))
        expected = sorted(["TQTODAY.EXE", "TQCHECK.EXE", "TQIMPORT.EXE", "README.TXT", "LICENSE.TXT",
                           "NIGHTLY.BAT", "EXAMPLE/TQUSERS.DAT", "EXAMPLE/users.txt"]
                          + [f"EXAMPLE/TODAY.{m}" for m in MONTHS])
        self.assertEqual(names, expected)
        for program in ("TQTODAY.EXE", "TQCHECK.EXE", "TQIMPORT.EXE"):
            self.assertEqual(self.read(program)[:2], b"MZ", program)
        for month in MONTHS:
            self.assertEqual(self.read(f"EXAMPLE/TODAY.{month}"), (REPO / "example" / f"TODAY.{month}").read_bytes())
        self.assertEqual(len(self.read("EXAMPLE/TQUSERS.DAT")) % 315, 0)

    def test_texts_have_windows_line_ends(self):
        self.assertEqual(self.read("README.TXT"), crlf((REPO / "packaging" / "README.TXT").read_bytes()))
        self.assertEqual(self.read("LICENSE.TXT"), crlf((REPO / "LICENSE").read_bytes()))
        self.assertEqual(self.read("EXAMPLE/users.txt"), crlf((REPO / "example" / "users.txt").read_bytes()))
        for name in ("README.TXT", "LICENSE.TXT", "EXAMPLE/users.txt"):
            self.assertNotRegex(self.read(name), rb"(^|[^\r])\n", name)

    def test_the_readme_is_written_for_windows(self):
        readme = self.read("README.TXT").decode("ascii")
        lines = readme.split("\r\n")
        # TYPE README.TXT in an 80-column console wraps no line.
        self.assertEqual([line for line in lines if len(line) > 78], [])
        # It names everything in the zip.
        for name in {n[len(self.top) + 1:].split("/")[0] for n in self.zip.namelist()}:
            listed = "EXAMPLE\\" if name == "EXAMPLE" else name
            self.assertRegex(readme, rf"(?m)^  {re.escape(listed)} ", name)
        for name in ("TODAY.JAN", "TODAY.DEC", "TQUSERS.DAT", "users.txt"):
            self.assertIn(name, readme)
        for shown in ["..\\TQTODAY.EXE /O WELCOME2 /S", "SCHTASKS /Create", "C:\\BBS\\NIGHTLY.BAT",
                      "TQCHECK.EXE TODAY.JUL", "TQIMPORT.EXE --into C:\\BBS",
                      # The colour file as a caller sees it, and where calendar files come from.
                      "CHCP 437", "TYPE WELCOME2.CLR", "calendar package"]:
            self.assertIn(shown, readme)
        self.assertNotRegex(readme, r"\b(make|sudo|systemd|cron|build/)\b")

    def test_the_batch_file_is_the_readmes(self):
        readme = (REPO / "README.md").read_text().splitlines()
        start = readme.index("    @ECHO OFF")
        end = readme.index("    :DONE", start)
        shown = "".join(line[4:] + "\r\n" for line in readme[start:end + 1]).encode()
        self.assertEqual(self.read("NIGHTLY.BAT"), shown)


if __name__ == "__main__":
    unittest.main()

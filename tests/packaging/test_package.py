"""The Debian package as a sysop gets it: `cpack -G DEB` in the build
directory, its control fields and file list read back with dpkg-deb, lintian
on it, the systemd units checked with systemd-analyze; then, as root and only
where no tqtoday package is installed already, installed with apt-get, run
from /usr/bin on the example board (by hand and through the timer's service
line), and removed again with dpkg -r, leaving nothing behind.

ctest sets TQ_BUILD_DIR (the build directory), TQTODAY (the build's program)
and TQ_VERSION (the project's version), and puts tests/support on
PYTHONPATH, for runenv.
"""

import gzip
import os
import pathlib
import pwd
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

import runenv

REPO = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("TQ_BUILD_DIR", REPO / "build"))
VERSION = os.environ.get("TQ_VERSION", "")
DEB = BUILD / f"tqtoday_{VERSION}_amd64.deb"
DOC = "usr/share/doc/tqtoday"
UNITS = "usr/lib/systemd/system"
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]

EXPECTED_FILES = sorted(
    [f"usr/bin/{p}" for p in ("tqtoday", "tqcheck", "tqimport")]
    + [f"usr/share/man/man1/{p}.1.gz" for p in ("tqtoday", "tqcheck", "tqimport")]
    + [f"{DOC}/{name}" for name in ("README.md", "copyright", "changelog.gz", "examples/board.conf")]
    + [f"{DOC}/examples/board/TODAY.{m}" for m in MONTHS]
    + [f"{DOC}/examples/board/{name}" for name in ("TQUSERS.DAT", "users.txt")]
    + [f"{UNITS}/tqtoday@.service", f"{UNITS}/tqtoday@.timer"])


def run(argv, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 300)
    return subprocess.run(argv, stdin=subprocess.DEVNULL, **kwargs)


def read_env_file(path):
    """KEY=VALUE lines, a value optionally in double quotes, as systemd reads
    the simple files that board.conf shows."""
    values = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        key, value = line.split("=", 1)
        if len(value) >= 2 and value[0] == value[-1] == '"':
            value = value[1:-1]
        values[key.strip()] = value
    return values


def exec_start(unit_path, env):
    """The service's ExecStart as systemd runs it: ${NAME} becomes one word,
    $NAME is split at blanks."""
    text = pathlib.Path(unit_path).read_text().replace("\\\n", " ")
    line = next(l for l in text.splitlines() if l.startswith("ExecStart="))
    argv = []
    for word in shlex.split(line[len("ExecStart="):]):
        braced = re.fullmatch(r"(.*)\$\{(\w+)\}(.*)", word)
        if braced:
            argv.append(braced.group(1) + env[braced.group(2)] + braced.group(3))
        elif re.fullmatch(r"\$(\w+)", word):
            argv.extend(env[word[1:]].split())
        else:
            argv.append(word)
    return argv


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not VERSION:
            raise AssertionError("TQ_VERSION is not set (ctest sets it)")
        DEB.unlink(missing_ok=True)
        made = run(["cpack", "-G", "DEB"], cwd=BUILD)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)

    def field(self, name):
        return run(["dpkg-deb", "-f", str(DEB), name], check=True).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "tqtoday")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), "amd64")
        self.assertEqual(self.field("Section"), "comm")
        self.assertEqual(self.field("Priority"), "optional")
        self.assertRegex(self.field("Maintainer"), r"<[^@>]+@example\.invalid>$")
        # From the binaries: the C library, nothing of C++ (linked in).
        self.assertRegex(self.field("Depends"), r"^libc6 \(>= [0-9.]+\)$")
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 2)

    def test_file_list(self):
        listing = run(["dpkg-deb", "-c", str(DEB)], check=True).stdout.splitlines()
        files = sorted(line.split()[-1][2:] for line in listing if not line.startswith("d"))
        self.assertEqual(files, EXPECTED_FILES)
        for line in listing:
            mode, owner = line.split()[:2]
            self.assertEqual(owner, "root/root", line)
            self.assertIn(mode, ("drwxr-xr-x", "-rwxr-xr-x", "-rw-r--r--"), line)

    def test_contents(self):
        with tempfile.TemporaryDirectory(prefix="tq-deb-") as root:
            run(["dpkg-deb", "-x", str(DEB), root], check=True)
            root = pathlib.Path(root)
            for program in ("tqtoday", "tqcheck", "tqimport"):
                sections = run(["readelf", "-S", "-W", str(root / "usr/bin" / program)], check=True).stdout
                self.assertNotIn(".symtab", sections, f"{program} is not stripped")
                self.assertNotIn(".debug_info", sections, f"{program} carries debug info")
                page = gzip.decompress((root / f"usr/share/man/man1/{program}.1.gz").read_bytes())
                self.assertEqual(page, (REPO / "doc" / f"{program}.1").read_bytes())
            copyright_text = (root / DOC / "copyright").read_text()
            self.assertIn("License: Expat", copyright_text)
            self.assertIn(" Permission is hereby granted, free of charge,", copyright_text)
            for month in MONTHS:
                self.assertEqual((root / DOC / f"examples/board/TODAY.{month}").read_bytes(),
                                 (REPO / "example" / f"TODAY.{month}").read_bytes())
            self.assertEqual((root / DOC / "examples/board/TQUSERS.DAT").stat().st_size % 315, 0)

    def test_lintian_finds_no_errors(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is missing: install Debian's lintian")
        checked = run(["lintian", "--fail-on", "error", "--no-tag-display-limit", str(DEB)])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^E: ")

    def test_systemd_accepts_the_units(self):
        if shutil.which("systemd-analyze") is None:
            self.fail("systemd-analyze is missing: install Debian's systemd")
        with tempfile.TemporaryDirectory(prefix="tq-units-") as units:
            for kind in ("service", "timer"):
                text = (REPO / "packaging" / "systemd" / f"tqtoday@.{kind}").read_text()
                for name in (f"tqtoday@.{kind}", f"tqtoday@board.{kind}"):
                    pathlib.Path(units, name).write_text(text)
            checked = run(["systemd-analyze", "verify", "--man=no", "tqtoday@board.service",
                           "tqtoday@board.timer"], cwd=units)
            self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))


class InstalledPackage(unittest.TestCase):
    """Installs the package; root only, and only on a machine that has no
    tqtoday package of its own, which the test would replace and remove."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing the package needs root")
        if shutil.which("apt-get") is None:
            raise unittest.SkipTest("no apt-get to install with")
        status = run(["dpkg-query", "-W", "-f=${Status}", "tqtoday"]).stdout
        if "installed" in status:
            raise unittest.SkipTest("a tqtoday package is installed here already; it is left alone")
        if not DEB.exists():
            made = run(["cpack", "-G", "DEB"], cwd=BUILD)
            if made.returncode != 0:
                raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        cls.files = [line.split()[-1][1:] for line in
                     run(["dpkg-deb", "-c", str(DEB)], check=True).stdout.splitlines()
                     if not line.startswith("d")]
        installed = run(["apt-get", "install", "-y", "-q", "--no-install-recommends", str(DEB)],
                        env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if installed.returncode != 0:
            cls.remove()
            raise AssertionError("apt-get install failed:\n" + installed.stdout + installed.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.remove()
        left = [path for path in cls.files if os.path.lexists(path)]
        status = run(["dpkg-query", "-W", "-f=${Status}", "tqtoday"]).stdout
        assert not left and "installed" not in status and "config-files" not in status, \
            f"dpkg -r left {left}, status {status!r}"

    @classmethod
    def remove(cls):
        run(["dpkg", "-r", "tqtoday"])

    def board(self):
        work = pathlib.Path(tempfile.mkdtemp(prefix="tq-installed-"))
        self.addCleanup(shutil.rmtree, work)
        work.chmod(0o755)  # for the board's user of the service's run
        board = work / "board"
        shutil.copytree(f"/{DOC}/examples/board", board)
        return board

    def test_installed_program_runs_on_the_example_board_as_the_build_does(self):
        installed, built = self.board(), self.board()
        env = runenv.faked_date_env()
        for program, board in (("/usr/bin/tqtoday", installed), (runenv.program("TQTODAY"), built)):
            done = run([program, "/O", "WELCOME2", "/S", "Example", "Board", "BBS", "/U"], cwd=board,
                       env=env, text=False, start_new_session=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for name in ("WELCOME2.BBS", "WELCOME2.CLR"):
            self.assertGreater((installed / name).stat().st_size, 0, name)
            self.assertEqual((installed / name).read_bytes(), (built / name).read_bytes(), name)
        checked = run(["/usr/bin/tqcheck"], cwd=installed)
        self.assertEqual(checked.returncode, 0, checked.stdout)
        self.assertIn("TODAY.JUL: ", checked.stdout)
        imported = run(["/usr/bin/tqimport"], cwd=installed)
        self.assertEqual(imported.returncode, 2)
        self.assertIn("usage: tqimport", imported.stderr)

    def test_the_service_line_runs_as_the_board_user_and_fails_on_a_runtime_error(self):
        board = self.board()
        user = pwd.getpwnam("nobody")
        shutil.chown(board, user.pw_uid, user.pw_gid)
        conf = read_env_file(f"/{DOC}/examples/board.conf")
        conf.update(BOARD_USER="nobody", BOARD_GROUP=str(user.pw_gid), BOARD_DIR=str(board))
        unit = f"/{UNITS}/tqtoday@.service"

        # On today's date: the preloaded clock would start in setpriv, as
        # root, and could not share its state with the board's user.
        plain = {"PATH": "/usr/bin:/bin"}
        done = run(exec_start(unit, conf), env=plain, text=False, start_new_session=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual((board / "WELCOME2.BBS").stat().st_uid, user.pw_uid)
        # The switches arrive as typed: the same files as a run by hand.
        by_hand = self.board()
        self.assertEqual(conf["TQTODAY_SWITCHES"], "/O WELCOME2 /S Tarnwick's BBS /U")
        run(["/usr/bin/tqtoday", "/O", "WELCOME2", "/S", "Tarnwick's BBS", "/U"], cwd=by_hand, env=plain,
            check=True, start_new_session=True)
        for name in ("WELCOME2.BBS", "WELCOME2.CLR"):
            self.assertEqual((board / name).read_bytes(), (by_hand / name).read_bytes(), name)

        conf["TQTODAY_SWITCHES"] = r"/O NOSUCHDIR\WELCOME2 /S Board"
        failed = run(exec_start(unit, conf), env=plain, text=False, start_new_session=True)
        self.assertEqual(failed.returncode, 3)
        self.assertRegex(failed.stdout, rb"^Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")


if __name__ == "__main__":
    unittest.main()

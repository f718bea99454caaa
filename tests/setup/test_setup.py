"""setup/ensure-packages, run against stand-ins for dpkg-query, apt-get, id
and sudo, so that nothing is installed: what it installs, how it gets root,
and how it stops when it cannot."""
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import processes

REPO = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = REPO / "setup" / "ensure-packages"
BASIC_TOOLS = ["sh", "true", "sed", "tr", "dirname", "cat", "mktemp", "rm"]
# The longest any command of these tests may take.
RUN_TIMEOUT = 60


class EnsurePackagesTest(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="tq-ensure-"))
        self.bin = self.dir / "bin"
        self.bin.mkdir()
        self.apt_log = self.dir / "apt.log"
        for tool in BASIC_TOOLS:
            (self.bin / tool).symlink_to(shutil.which(tool))

    def tearDown(self):
        processes.run(["rm", "-rf", str(self.dir)], check=True, timeout=RUN_TIMEOUT)

    def stand_in(self, name, body):
        path = self.bin / name
        path.write_text("#!/bin/sh\n" + body + "\n")
        path.chmod(0o755)

    def machine(self, installed=(), uid=1000, sudo_works=True, apt=True):
        """A Debian machine whose dpkg-query knows `installed`."""
        listed = " ".join(installed)
        self.stand_in("dpkg-query", 'for p in ' + listed + '; do [ "$3" = "$p" ] && '
                      '{ printf "install ok installed"; exit 0; }; done; exit 1')
        if apt:
            self.stand_in("apt-get", f'echo "$*" >> {self.apt_log}')
        self.stand_in("id", f"echo {uid}")
        self.stand_in("sudo", '[ "$1" = -n ] && shift; exec "$@"' if sudo_works else "exit 1")

    def run_script(self, *groups):
        return processes.run([str(SCRIPT), *groups], capture_output=True, text=True,
                             env={"PATH": str(self.bin)}, timeout=RUN_TIMEOUT)

    def apt_calls(self):
        return self.apt_log.read_text().splitlines() if self.apt_log.exists() else []

    def test_installs_only_what_is_missing_with_one_line_naming_it(self):
        for uid, sudo_works in [(0, False), (1000, True)]:
            with self.subTest(uid=uid):
                self.apt_log.unlink(missing_ok=True)
                self.machine(installed=["g++"], uid=uid, sudo_works=sudo_works)
                result = self.run_script("build")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "installing Debian packages: cmake make\n")
                self.assertEqual(self.apt_calls(),
                                 ["update -q", "install -y -q --no-install-recommends cmake make"])

    def test_nothing_to_do_when_everything_is_installed(self):
        self.machine(installed=["cmake", "g++", "make", "dpkg-dev", "file"], sudo_works=False)
        result = self.run_script("build", "package")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        self.assertEqual(self.apt_calls(), [])

    def test_without_root_or_sudo_it_names_the_command_and_fails(self):
        self.machine(installed=["make"], sudo_works=False)
        result = self.run_script("build")
        self.assertEqual(result.returncode, 1)
        self.assertIn("    sudo apt-get install -y cmake g++\n", result.stderr)
        self.assertEqual(self.apt_calls(), [])

    def test_off_debian_it_names_the_packages_and_fails(self):
        self.stand_in("id", "echo 0")
        result = self.run_script("build")
        self.assertEqual(result.returncode, 1)
        self.assertIn("not a Debian system", result.stderr)
        self.assertIn("cmake g++ make", result.stderr)
        self.assertIn("NO_INSTALL=1", result.stderr)

    def test_a_failing_apt_get_is_shown_and_fails(self):
        self.machine(uid=0)
        self.stand_in("apt-get", 'echo "E: Unable to locate package cmake" >&2; exit 100')
        result = self.run_script("build")
        self.assertEqual(result.returncode, 1)
        self.assertIn("E: Unable to locate package cmake", result.stderr)
        self.assertIn("apt-get install -y cmake g++ make", result.stderr)

    def test_unknown_or_missing_groups_are_refused(self):
        self.machine()
        for groups in [("nonsense",), ("build", "a.b"), ()]:
            with self.subTest(groups=groups):
                result = self.run_script(*groups)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(self.apt_calls(), [])


class MakefileTest(unittest.TestCase):
    """Each of the README's commands checks its own groups before it
    configures, unless NO_INSTALL is set."""

    def dry_run(self, target, *variables, path_first=None):
        # Without the settings of a make that runs this test (`make test
        # NO_INSTALL=1` hands NO_INSTALL down through MAKEFLAGS).
        env = {name: value for name, value in os.environ.items()
               if name not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "NO_INSTALL")}
        if path_first:
            env["PATH"] = f"{path_first}:{env['PATH']}"
        return processes.run(["make", "-n", "-C", str(REPO), target, *variables], env=env,
                             capture_output=True, text=True, check=True, timeout=RUN_TIMEOUT).stdout.splitlines()

    def test_each_command_checks_its_groups_first(self):
        for target, groups in [("run", "build"), ("test", "build package test"),
                               ("package", "build package"), ("windows", "build windows"),
                               ("bench", "build bench")]:
            with self.subTest(target=target):
                lines = self.dry_run(target)
                check = f"setup/ensure-packages {groups}"
                self.assertIn(check, lines)
                configure = next(i for i, line in enumerate(lines) if line.startswith("cmake"))
                self.assertLess(lines.index(check), configure)
                self.assertFalse(any("ensure-packages" in line for line in self.dry_run(target, "NO_INSTALL=1")))

    def test_only_the_test_commands_configure_the_tests(self):
        """Each command sets BUILD_TESTING itself, so none builds the tests
        because an earlier `make test` left them on in the CMake cache."""
        for target, testing in [("build", "OFF"), ("run", "OFF"), ("package", "OFF"), ("bench", "OFF"),
                                ("install", "OFF"), ("windows", "OFF"), ("test", "ON"), ("windows-test", "ON")]:
            with self.subTest(target=target):
                configures = [line for line in self.dry_run(target, "NO_INSTALL=1") if " -S . -B " in line]
                self.assertTrue(configures)
                for line in configures:
                    self.assertEqual(re.findall(r"-DBUILD_TESTING=(\w+)", line), [testing], line)

    def test_sudo_make_install_builds_as_the_build_directorys_owner(self):
        with tempfile.TemporaryDirectory() as tmp:
            build = pathlib.Path(tmp, "build")
            build.mkdir()
            if os.getuid() == 0:
                os.chown(build, 65534, 65534)
            owner = build.stat()
            as_owner = f"setpriv --reuid={owner.st_uid} --regid={owner.st_gid} --init-groups"
            stand_ins = pathlib.Path(tmp, "bin")
            stand_ins.mkdir()
            for uid, by_owner in [(0, True), (owner.st_uid, False)]:
                with self.subTest(uid=uid):
                    (stand_ins / "id").write_text(f"#!/bin/sh\necho {uid}\n")
                    (stand_ins / "id").chmod(0o755)
                    lines = [line.strip() for line in self.dry_run("install", f"BUILD_DIR={build}", "NO_INSTALL=1",
                                                                   path_first=stand_ins)]
                    building = [line for line in lines if line.split()[0] in ("cmake", "setpriv")
                                and "--install" not in line]
                    self.assertEqual(len(building), 2, lines)
                    self.assertTrue(all(line.startswith(as_owner) == by_owner for line in building), lines)
                    self.assertIn(f"cmake --install {build}", lines)
                    manifest = f"chown {owner.st_uid}:{owner.st_gid} {build}/install_manifest.txt"
                    self.assertEqual(manifest in lines, by_owner, lines)


class BriefCtestTest(unittest.TestCase):
    """tools/brief_ctest.py on the report of a stand-in ctest: passed tests
    left out, every other result whole, ctest's exit code kept."""

    REPORT = """Test project /b
    Start 1: suite.PassingTestWithAVeryLongNameThatWouldNotFitOnOneLineOfTheTerminalAtAll
1/3 Test #1: suite.PassingTestWithAVeryLongNameThatWouldNotFitOnOneLineOfTheTerminalAtAll ...   Passed    0.01 sec
    Start 2: suite.FailingTest
2/3 Test #2: suite.Failing/Test  # GetParam() = One ...........................................***Failed    0.02 sec
the failure's own output
3/3 Test #3: suite.SkippedTest ................................................................***Skipped   0.00 sec
    Start 4: suite.Passing/Test  # GetParam() = Two
4/4 Test #4: suite.Passing/Test  # GetParam() = Two ...........................................   Passed    0.01 sec

67% tests passed, 1 tests failed out of 3
"""

    def test_only_what_did_not_pass_is_shown(self):
        with tempfile.TemporaryDirectory() as tmp:
            report = pathlib.Path(tmp, "report")
            report.write_text(self.REPORT)
            ctest = pathlib.Path(tmp, "ctest")
            ctest.write_text(f'#!/bin/sh\necho "$*" >{tmp}/arguments\ncat {report}\nexit 8\n')
            ctest.chmod(0o755)
            brief = REPO / "tools" / "brief_ctest.py"
            result = processes.run(["/usr/bin/python3", str(brief), "-j8", "--output-on-failure"],
                                   capture_output=True, text=True, env={"PATH": f"{tmp}:/usr/bin:/bin"},
                                   timeout=RUN_TIMEOUT)
            self.assertEqual(result.returncode, 8)
            self.assertEqual(pathlib.Path(tmp, "arguments").read_text(), "-j8 --output-on-failure\n")
            self.assertEqual(result.stdout, "Test project /b\n"
                                            "2/3 Failed: suite.Failing/Test  # GetParam() = One (0.02 sec)\n"
                                            "the failure's own output\n"
                                            "3/3 Skipped: suite.SkippedTest (0.00 sec)\n"
                                            "\n"
                                            "67% tests passed, 1 tests failed out of 3\n")


class BriefCtestSkipsTest(unittest.TestCase):
    """The skips inside the tests, read from ctest's log, shown after its
    summary; with TQ_ONLY_ROOT_SKIPS=1 one whose reason does not start with
    "needs root" fails the run."""

    LOG = """1/2 Test: e2e.things
Output:
----------------------------------------------------------
test_a (test_things.Things.test_a) ... ok
test_b (test_things.Things.test_b) ... skipped 'needs root, to be another user'
  test_c (test_things.Things.test_c) [case] ... skipped "this user's own reason"
<end of output>
2/2 Test: unit_tests.Suite.Case
Output:
----------------------------------------------------------
/src/x_test.cpp:74: Skipped
no such device here
[  SKIPPED ] Suite.Case (0 ms)
<end of output>
"""

    def brief(self, log, **env):
        with tempfile.TemporaryDirectory() as tmp:
            if log is not None:
                (pathlib.Path(tmp) / "Testing" / "Temporary").mkdir(parents=True)
                pathlib.Path(tmp, "Testing", "Temporary", "LastTest.log").write_text(log)
            ctest = pathlib.Path(tmp, "ctest")
            ctest.write_text("#!/bin/sh\necho '100% tests passed, 0 tests failed out of 2'\n")
            ctest.chmod(0o755)
            brief = REPO / "tools" / "brief_ctest.py"
            return processes.run(["/usr/bin/python3", str(brief), "--test-dir", tmp], capture_output=True, text=True,
                                 env={"PATH": f"{tmp}:/usr/bin:/bin", **env}, timeout=RUN_TIMEOUT)

    def test_every_skip_is_shown_with_its_reason(self):
        result = self.brief(self.LOG)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(result.stdout, "100% tests passed, 0 tests failed out of 2\n"
                                        "\nSkipped (3):\n"
                                        "  e2e.things: test_b (test_things.Things.test_b): needs root, to be another user\n"
                                        "  e2e.things: test_c (test_things.Things.test_c) [case]: this user's own reason\n"
                                        "  unit_tests.Suite.Case: Suite.Case: no such device here\n")

    def test_only_root_skips_fails_on_any_other_reason(self):
        result = self.brief(self.LOG, TQ_ONLY_ROOT_SKIPS="1")
        self.assertEqual(result.returncode, 1, result.stdout)
        refused = [line for line in result.stdout.splitlines() if line.startswith("TQ_ONLY_ROOT_SKIPS=1: ")]
        self.assertEqual(len(refused), 2, result.stdout)
        self.assertTrue(refused[0].endswith("this user's own reason"), refused)
        self.assertTrue(refused[1].endswith("no such device here"), refused)
        only_root = self.LOG.replace("this user's own reason", "needs root here").replace("no such", "needs root: no")
        self.assertEqual(self.brief(only_root, TQ_ONLY_ROOT_SKIPS="1").returncode, 0)
        # A test of an address-space limit, which the sanitizer build cannot
        # meet, may skip there too; nothing else may.
        unsanitized = only_root.replace("needs root here", "needs a build without the address sanitizer, here")
        self.assertEqual(self.brief(unsanitized, TQ_ONLY_ROOT_SKIPS="1").returncode, 0)
        near = only_root.replace("needs root here", "needs a build without the sanitizer")
        self.assertEqual(self.brief(near, TQ_ONLY_ROOT_SKIPS="1").returncode, 1)
        self.assertEqual(self.brief(None, TQ_ONLY_ROOT_SKIPS="1").stdout,
                         "100% tests passed, 0 tests failed out of 2\n")


class ReadmeTest(unittest.TestCase):
    def test_the_readme_install_commands_are_the_package_groups(self):
        groups = {}
        for line in (REPO / "setup" / "debian-packages").read_text().splitlines():
            if line and not line.startswith("#"):
                name, packages = line.split(":", 1)
                groups[name] = packages.split()
        readme = (REPO / "README.md").read_text()
        commands = [line.split("#")[0].split()[4:] for line in readme.splitlines()
                    if line.strip().startswith("sudo apt-get install -y")]
        # First the set-up's own line, last the new board's calendars; both
        # are in the groups the commands install.
        expected = [["make"], groups["build"] + groups["package"] + groups["test"],
                    groups["fuzz"], groups["windows"], groups["bench"], groups["format"], groups["ninja"],
                    ["calendar"]]
        self.assertEqual(commands, expected)
        self.assertIn("make", groups["build"])
        self.assertIn("calendar", groups["test"])

    def test_the_set_up_starts_with_what_a_fresh_debian_lacks(self):
        # The first command of the set-up installs make, without which no
        # command of the Makefile can install the rest; then the two commands.
        readme = (REPO / "README.md").read_text()
        section = readme[readme.index("## The two commands"):]
        code = [line.strip() for line in section.splitlines() if line.startswith("    ")]
        self.assertEqual(code[0], "sudo apt-get install -y make")
        self.assertEqual([line.split("#")[0].strip() for line in code[1:3]], ["make run", "make test"])


class UninstallTest(unittest.TestCase):
    def test_make_uninstall_removes_what_make_install_installed(self):
        build = pathlib.Path(os.environ["TQ_BUILD_DIR"])
        with tempfile.TemporaryDirectory(prefix="tq-uninstall-") as work:
            work = pathlib.Path(work)
            prefix, other = work / "prefix", work / "prefix" / "share" / "not-ours"
            installed = processes.run(["cmake", "--install", str(build), "--prefix", str(prefix)],
                                      capture_output=True, text=True, timeout=RUN_TIMEOUT)
            self.assertEqual(installed.returncode, 0, installed.stderr)
            # The manifest in a build directory of its own, so that the
            # build's own stays as a real install left it.
            (work / "build").mkdir()
            shutil.copy(build / "install_manifest.txt", work / "build" / "install_manifest.txt")
            other.mkdir()
            (other / "kept").write_text("")
            listed = (work / "build" / "install_manifest.txt").read_text().split()
            self.assertTrue(listed and all(pathlib.Path(p).exists() for p in listed))
            removed = processes.run(["make", "-C", str(REPO), "uninstall", f"BUILD_DIR={work / 'build'}"],
                                    capture_output=True, text=True, timeout=RUN_TIMEOUT)
            self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
            self.assertEqual([p for p in listed if os.path.lexists(p)], [])
            left = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if not p.is_dir())
            self.assertEqual(left, ["share/not-ours/kept"])
            # Without a manifest it says what to do, and fails.
            again = processes.run(["make", "-C", str(REPO), "uninstall", f"BUILD_DIR={work / 'none'}"],
                                  capture_output=True, text=True, timeout=RUN_TIMEOUT)
            self.assertNotEqual(again.returncode, 0)
            self.assertIn("install_manifest.txt", again.stdout + again.stderr)


if __name__ == "__main__":
    unittest.main()

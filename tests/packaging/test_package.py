"""The Debian package as a sysop gets it: `cpack -G DEB` in the build
directory, its control fields, file list and maintainer scripts read back
with dpkg-deb, lintian on it, the systemd units checked with systemd-analyze;
`cmake --install` into a temporary prefix, with the unit's service line
expanded by systemd's documented rules and run; then, as root, in a copy of
the system of the test's own (system_copy.py: the machine's /usr, /etc, /var
and dpkg database are left as they are), installed with apt-get, run from
/usr/bin on the example board (by hand and through the timer's service
line), and removed again with dpkg -r, leaving nothing behind; and installed,
upgraded and removed with an enabled board timer.

ctest sets TQ_BUILD_DIR (the build directory), TQTODAY (the build's program)
and TQ_VERSION (the project's version), and puts tests/support on
PYTHONPATH, for runenv.
"""

import gzip
import os
import pathlib
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest

import processes
import runenv
import system_copy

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
    + [f"{UNITS}/tqtoday@.service", f"{UNITS}/tqtoday@.timer"]
    + ["usr/share/lintian/overrides/tqtoday"])


def run(argv, **kwargs):
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", 300)
    return processes.run(argv, stdin=subprocess.DEVNULL, **kwargs)


def lintian(*arguments):
    """lintian on the package, its temporary files (the databases of the ELF
    files it reads, which it leaves behind) in a directory of its own that
    goes with the run."""
    with tempfile.TemporaryDirectory(prefix="tq-lintian-") as scratch:
        return run(["lintian", *arguments], env=dict(os.environ, TMPDIR=scratch))


def unit_words(text):
    """A setting's value split into words as systemd splits Environment=
    (systemd.syntax, "Quoting"): at whitespace, a word may be quoted in
    single or double quotes, which are removed, and a backslash escapes the
    next character (only a backslash, a double quote and an apostrophe are
    escaped here; any other escape is refused)."""
    words, word, quote, pos = [], None, None, 0
    while pos < len(text):
        c = text[pos]
        if c == "\\":
            escaped = text[pos + 1:pos + 2]
            if escaped not in ("\\", '"', "'"):
                raise ValueError(f"escape \\{escaped} in {text!r} is not used here")
            word, pos = (word or "") + escaped, pos + 2
            continue
        if quote:
            if c == quote:
                quote = None
            else:
                word += c
        elif c in "'\"":
            quote, word = c, word or ""
        elif c in " \t":
            if word is not None:
                words.append(word)
            word = None
        else:
            word = (word or "") + c
        pos += 1
    if quote:
        raise ValueError(f"unbalanced quotes in {text!r}")
    if word is not None:
        words.append(word)
    return words


def unit_settings(*paths):
    """The [Service] settings of a unit file and its drop-ins, read in the
    order given, as systemd merges them (systemd.unit, "Drop-in"): each
    name's values in order, an empty assignment clearing the list; lines
    ending in a backslash continue. Environment= gives the variables under
    "environment", later assignments winning."""
    settings = {}
    for path in paths:
        section = None
        for line in pathlib.Path(path).read_text().replace("\\\n", " ").splitlines():
            line = line.strip()
            if not line or line[0] in "#;":
                continue
            if line.startswith("["):
                section = line
                continue
            if section != "[Service]":
                continue
            key, value = (part.strip() for part in line.split("=", 1))
            settings.setdefault(key, [])
            if value:
                settings[key].append(value)
            else:
                settings[key] = []
    environment = {}
    for value in settings.get("Environment", []):
        for assignment in unit_words(value):
            name, text = assignment.split("=", 1)
            environment[name] = text
    settings["environment"] = environment
    return settings


def one(settings, key):
    """The value of a setting that has one."""
    values = settings.get(key, [])
    if len(values) != 1:
        raise AssertionError(f"{key}= has {values!r}, not one value")
    return values[0]


def systemd_words(text):
    """Text split into words as systemd splits an unbraced $NAME's value
    (systemd.service, "Command lines"): at whitespace, with quotes respected
    and then removed. A single or double quote starts a quoted run that
    ends at the same quote, or at the end of the text when none follows;
    inside it whitespace and the other quote are ordinary characters."""
    words, word, quote = [], None, None
    for c in text:
        if quote:
            if c == quote:
                quote = None
            else:
                word += c
        elif c in "'\"":
            quote, word = c, word or ""
        elif c in " \t\n\r":
            if word is not None:
                words.append(word)
            word = None
        else:
            word = (word or "") + c
    if word is not None:
        words.append(word)
    return words


def expand_command(line, env):
    """A command line as systemd runs it (systemd.service, "Command
    lines"): "$NAME" as a word of its own becomes the value's words, split
    by systemd_words; "${NAME}" anywhere in a word is replaced by the value
    exactly, in one argument; a variable that is not set is empty. The line
    itself is split as systemd_words splits (the units use no escapes)."""
    argv = []
    for word in systemd_words(line):
        unbraced = re.fullmatch(r"\$(\w+)", word)
        if unbraced:
            argv.extend(systemd_words(env.get(unbraced.group(1), "")))
        else:
            argv.append(re.sub(r"\$\{(\w+)\}", lambda m: env.get(m.group(1), ""), word))
    return argv


def exec_start(unit_path, env):
    """The service's ExecStart as systemd runs it, for the given variables."""
    line = one(unit_settings(unit_path), "ExecStart")
    return expand_command(line, env)


def service_run(unit_path, drop_in, extra_env=None):
    """What the service with the board's drop-in runs: the command line, its
    directory and environment, as systemd gives them (User= and Group= are
    the caller's to take). A run on a fixed date adds TQTODAY_DATE."""
    settings = unit_settings(unit_path, drop_in)
    env = {"PATH": "/usr/bin:/bin", **settings["environment"], **(extra_env or {})}
    argv = expand_command(one(settings, "ExecStart"), env)
    return argv, one(settings, "WorkingDirectory"), env


class SystemdCommandLines(unittest.TestCase):
    def test_the_expansion_gives_what_the_manual_shows(self):
        # The examples of systemd.service(5), "Command lines".
        first = {"ONE": "one", "TWO": "two two"}
        second = {"ONE": "'one'", "TWO": "'two two' too", "THREE": ""}
        for line, env, argv in [
                ("echo $ONE $TWO ${TWO}", first, ["echo", "one", "two", "two", "two two"]),
                ("/bin/echo ${ONE} ${TWO} ${THREE}", second, ["/bin/echo", "'one'", "'two two' too", ""]),
                ("/bin/echo $ONE $TWO $THREE", second, ["/bin/echo", "one", "two two", "too"]),
                ("/bin/echo x${ONE}y $NOT_SET ${NOT_SET}", second, ["/bin/echo", "x'one'y", ""])]:
            self.assertEqual(expand_command(line, env), argv, line)

    def test_settings_read_as_the_manual_says(self):
        # The example of systemd.exec(5), Environment=, and a drop-in that
        # clears and sets again.
        self.assertEqual(unit_words('"VAR1=word1 word2" VAR2=word3 "VAR3=$word 5 6"'),
                         ["VAR1=word1 word2", "VAR2=word3", "VAR3=$word 5 6"])
        self.assertEqual(unit_words('"A=it\'s \\"so\\" \\\\"'), ["A=it's \"so\" \\"])
        with tempfile.TemporaryDirectory(prefix="tq-unit-") as work:
            unit, drop_in = pathlib.Path(work, "a.service"), pathlib.Path(work, "board.conf")
            unit.write_text("[Unit]\nUser=not-a-service-setting\n[Service]\nUser=root\n"
                            "ExecStart=/bin/a \\\n  b\nEnvironment=X=1 Y=2\n")
            drop_in.write_text("[Service]\nUser=\nUser=bbs\nEnvironment=\"Y=3 4\"\n")
            settings = unit_settings(unit, drop_in)
            self.assertEqual(settings["User"], ["bbs"])
            self.assertEqual(settings["ExecStart"], ["/bin/a    b"])
            self.assertEqual(settings["environment"], {"X": "1", "Y": "3 4"})


class InstalledUnit(unittest.TestCase):
    """`cmake --install` (make install) into a temporary prefix, and the
    service line of the unit it installs, run as systemd would run it."""

    def install(self, prefix, destdir=None):
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        if destdir:
            env["DESTDIR"] = destdir
        done = run(["cmake", "--install", str(BUILD), "--prefix", prefix], env=env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_the_unit_runs_the_program_installed_with_it(self):
        with tempfile.TemporaryDirectory(prefix="tq-install-") as work:
            for prefix, destdir in [(f"{work}/opt/tqtoday", None), ("/opt/tqtoday", f"{work}/staged")]:
                self.install(prefix, destdir)
                root = destdir or ""
                argv = exec_start(f"{root}{prefix}/lib/systemd/system/tqtoday@.service", {})
                self.assertIn(f"{prefix}/bin/tqtoday", argv, (prefix, destdir))
                self.assertTrue(os.access(f"{root}{prefix}/bin/tqtoday", os.X_OK), (prefix, destdir))

    def installed_board(self, work):
        """The example board beside a temporary installation, and a drop-in
        for it as the example's, with its directory."""
        self.install(str(work / "prefix"))
        board = work / "board"
        shutil.copytree(work / "prefix" / "share/doc/tqtoday/examples/board", board)
        drop_in = work / "board.conf"
        drop_in.write_text((work / "prefix/share/doc/tqtoday/examples/board.conf").read_text()
                           .replace("/srv/bbs/tarnwick", str(board)))
        return board, drop_in, work / "prefix/lib/systemd/system/tqtoday@.service"

    def test_the_board_name_reaches_tqtoday_as_written(self):
        with tempfile.TemporaryDirectory(prefix="tq-install-") as work:
            board, drop_in, unit = self.installed_board(pathlib.Path(work))
            with drop_in.open("a") as settings:
                settings.write('Environment="TQTODAY_SWITCHES=/O WELCOME2 /S Tarnwick\'s  \\"Old Mill\\" BBS /U"\n')
            # A user of the example board born on the 3rd of January. User=
            # and Group= need root: InstalledPackage takes them too.
            argv, cwd, env = service_run(unit, drop_in, {"TQTODAY_DATE": "2027-01-03"})
            done = run(argv, cwd=cwd, env=env, text=False, start_new_session=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            # TQTODAY's own rule made the name: parameters split at blanks,
            # double quotes removed.
            self.assertIn(b"19XX Harold Pinchbottom, user of Tarnwick's Old Mill BBS!\r\n",
                          (board / "WELCOME2.BBS").read_bytes())

    def test_a_halted_night_fails_the_service_and_keeps_yesterdays_files(self):
        with tempfile.TemporaryDirectory(prefix="tq-install-") as work:
            board, drop_in, unit = self.installed_board(pathlib.Path(work))
            yesterday, today = {"TQTODAY_DATE": "2027-01-31"}, {"TQTODAY_DATE": "2027-02-01"}
            argv, cwd, env = service_run(unit, drop_in, yesterday)
            self.assertEqual(run(argv, cwd=cwd, env=env, text=False, start_new_session=True).returncode, 0)
            written = {name: (board / name).read_bytes() for name in ("WELCOME2.BBS", "WELCOME2.CLR")}
            (board / "TODAY.FEB").unlink()
            argv, cwd, env = service_run(unit, drop_in, today)
            night = run(argv, cwd=cwd, env=env, start_new_session=True)
            # The unit fails, with the halt's reason in the journal.
            self.assertEqual(night.returncode, 253, night.stdout + night.stderr)
            self.assertIn("TODAY.FEB not found!\n", night.stderr)
            self.assertIn("TQTODAY Halting!\n", night.stderr)
            self.assertEqual(written, {name: (board / name).read_bytes() for name in written})
            # By hand, as a batch file runs it, the halt still ends with 0.
            by_hand = run(argv, cwd=cwd, env={"PATH": "/usr/bin:/bin", **today}, start_new_session=True)
            self.assertEqual(by_hand.returncode, 0, by_hand.stderr)
            self.assertIn("TODAY.FEB not found!\n", by_hand.stderr)

    def test_without_a_drop_in_the_service_halts_and_fails(self):
        with tempfile.TemporaryDirectory(prefix="tq-install-") as work:
            work = pathlib.Path(work)
            board, _, unit = self.installed_board(work)
            settings = unit_settings(unit)
            env = {"PATH": "/usr/bin:/bin", **settings["environment"]}
            night = run(expand_command(one(settings, "ExecStart"), env), cwd=board, env=env,
                        start_new_session=True)
            self.assertEqual(night.returncode, 253, night.stdout + night.stderr)
            self.assertIn("No output file name given!", night.stderr)
            self.assertFalse(list(board.glob("*.BBS")))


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
        # The system's calendar files, from which the README's new board
        # imports its month files.
        self.assertEqual(self.field("Recommends"), "calendar")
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
            self.assertIn("/usr/bin/tqtoday", exec_start(root / UNITS / "tqtoday@.service", {}))

    def test_lintian_finds_no_errors(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is missing: install Debian's lintian")
        checked = lintian("--fail-on", "error", "--no-tag-display-limit", str(DEB))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^E: ")

    def test_the_programs_are_hardened(self):
        if shutil.which("lintian") is None:
            self.fail("lintian is missing: install Debian's lintian")
        checked = lintian("-I", "--tag-display-limit", "0", str(DEB))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^\w: tqtoday: hardening-", checked.stdout)
        # What lintian is told to leave (its count of fortified calls) is
        # checked here: each program calls the C library's checked functions.
        with tempfile.TemporaryDirectory(prefix="tq-deb-") as root:
            run(["dpkg-deb", "-x", str(DEB), root], check=True)
            for program in ("tqtoday", "tqcheck", "tqimport"):
                path = str(pathlib.Path(root) / "usr/bin" / program)
                dynamic = run(["readelf", "-d", "-W", path], check=True).stdout
                self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW", program)
                self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags: NOW PIE", program)
                self.assertIn("GNU_RELRO", run(["readelf", "-l", "-W", path], check=True).stdout, program)
                symbols = run(["nm", "-D", path], check=True).stdout
                self.assertIn("__stack_chk_fail", symbols, program)
                fortified = re.findall(r"\b__(\w+)_chk\b", symbols)
                self.assertNotEqual([name for name in fortified if name != "stack"], [], program)

    def units_with_the_example_board(self, units):
        """The package's units unpacked into a root of their own, with the
        example drop-in as tqtoday@board's; the program that ExecStart names
        is there too, as systemd-analyze verify looks for it."""
        run(["dpkg-deb", "-x", str(DEB), units], check=True)
        drop_ins = pathlib.Path(units, "etc/systemd/system/tqtoday@board.service.d")
        drop_ins.mkdir(parents=True)
        shutil.copy(pathlib.Path(units, DOC, "examples/board.conf"), drop_ins / "board.conf")
        return pathlib.Path(units, UNITS, "tqtoday@.service"), drop_ins / "board.conf"

    def test_systemd_accepts_the_units(self):
        if shutil.which("systemd-analyze") is None:
            self.fail("systemd-analyze is missing: install Debian's systemd")
        with tempfile.TemporaryDirectory(prefix="tq-units-") as units:
            service, drop_in = self.units_with_the_example_board(units)
            # The service merged with the board's drop-in, as one file (a
            # section may be given twice), in a directory of its own.
            merged = service.read_text() + drop_in.read_text()
            checked_dir = pathlib.Path(units, "checked")
            checked_dir.mkdir()
            for kind, text in (("service", merged), ("timer", pathlib.Path(units, UNITS, "tqtoday@.timer").read_text())):
                text = text.replace("/usr/bin/tqtoday", f"{units}/usr/bin/tqtoday")
                for name in (f"tqtoday@.{kind}", f"tqtoday@board.{kind}"):
                    (checked_dir / name).write_text(text)
            checked = run(["systemd-analyze", "verify", "--man=no", "tqtoday@board.service",
                           "tqtoday@board.timer"], cwd=checked_dir)
            self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

    def test_the_service_runs_sandboxed_as_the_board_account(self):
        if shutil.which("systemd-analyze") is None:
            self.fail("systemd-analyze is missing: install Debian's systemd")
        with tempfile.TemporaryDirectory(prefix="tq-units-") as units:
            service, drop_in = self.units_with_the_example_board(units)
            settings = unit_settings(service, drop_in)
            # systemd itself takes the account and the directory: no setpriv.
            self.assertEqual([one(settings, key) for key in ("User", "Group")], ["bbs", "bbs"])
            self.assertEqual(one(settings, "WorkingDirectory"), one(settings, "ReadWritePaths"))
            self.assertEqual(exec_start(service, {})[0], "/usr/bin/tqtoday")
            self.assertEqual(one(settings, "ProtectHome"), "read-only")  # a board under /home
            self.assertEqual(one(settings, "UMask"), "0022")  # the BBS reads the files as another account
            rated = run(["systemd-analyze", "security", "--offline=true", f"--root={units}",
                         "--no-pager", "tqtoday@board.service"])
            level = re.search(r"Overall exposure level for tqtoday@board\.service: ([0-9.]+)", rated.stdout)
            self.assertIsNotNone(level, rated.stdout + rated.stderr)
            self.assertLessEqual(float(level[1]), 1.0, rated.stdout)
            self.assertIn("Service runs under a static non-root user identity", rated.stdout)

    def test_maintainer_scripts_disable_the_board_timers_on_removal_only(self):
        with tempfile.TemporaryDirectory(prefix="tq-control-") as work:
            control = pathlib.Path(work, "control")
            run(["dpkg-deb", "-e", str(DEB), str(control)], check=True)
            scripts = {name: (control / name).read_text() for name in ("postinst", "prerm", "postrm")}
            for name in scripts:
                self.assertEqual((control / name).stat().st_mode & 0o777, 0o755, name)
                self.assertEqual(run(["sh", "-n", str(control / name)]).returncode, 0, name)
            # With systemd running: a removal stops every board timer, an
            # upgrade restarts the enabled ones, and systemd rereads the units.
            self.assertRegex(scripts["prerm"], r'"\$1" = "remove"(.|\n)*deb-systemd-invoke stop .tqtoday@\*\.timer')
            self.assertRegex(scripts["postinst"], r'-n "\$2"(.|\n)*deb-systemd-invoke restart')
            for name in ("postinst", "postrm"):
                self.assertIn("systemctl --system daemon-reload", scripts[name], name)

            # The links of enabled timers, in a root of their own (DPKG_ROOT,
            # where no systemd runs): kept at an upgrade, gone at a removal.
            root = pathlib.Path(work, "root")
            wants = root / "etc/systemd/system/timers.target.wants"
            wants.mkdir(parents=True)
            links = ["tqtoday@tarnwick.timer", "tqtoday@other.timer", "other@tarnwick.timer"]
            for name in links:
                (wants / name).symlink_to(f"/lib/systemd/system/{name.split('@')[0]}@.timer")
            env = dict(os.environ, DPKG_ROOT=str(root))
            for argument, left in (("upgrade", links), ("remove", ["other@tarnwick.timer"])):
                done = run(["sh", "-e", str(control / "prerm"), argument], env=env)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(sorted(os.listdir(wants)), sorted(left), argument)


def require_a_machine_for_installing():
    """Puts this test process into a copy of the system of its own
    (system_copy.py; needs root, else the test skips), where the package is
    installed, run and removed as on any machine, without a change to the
    machine's own /usr, /etc, /var or dpkg database. A tqtoday package that
    the machine has is replaced and removed only in the copy."""
    system_copy.enter()
    if shutil.which("apt-get") is None:
        raise AssertionError("no apt-get to install with: a Debian machine has it")
    if not DEB.exists():
        made = run(["cpack", "-G", "DEB"], cwd=BUILD)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)


def package_status():
    return run(["dpkg-query", "-W", "-f=${Status}", "tqtoday"]).stdout


class InstalledPackage(unittest.TestCase):
    """Installs the package, in the test's copy of the system; root only."""

    @classmethod
    def setUpClass(cls):
        require_a_machine_for_installing()
        cls.files = [line.split()[-1][1:] for line in
                     run(["dpkg-deb", "-c", str(DEB)], check=True).stdout.splitlines()
                     if not line.startswith("d")]
        installed = run(["apt-get", "install", "-y", "-q", "--no-install-recommends", str(DEB)],
                        env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if installed.returncode != 0:
            run(["dpkg", "--purge", "tqtoday"])
            raise AssertionError("apt-get install failed:\n" + installed.stdout + installed.stderr)

    @classmethod
    def tearDownClass(cls):
        # dpkg -r removes every file; only dpkg's record of the package
        # stays ("config-files": it has a postrm), which --purge clears.
        run(["dpkg", "-r", "tqtoday"])
        left = [path for path in cls.files if os.path.lexists(path)]
        removed = package_status()
        run(["dpkg", "--purge", "tqtoday"])
        purged = package_status()
        assert not left and removed == "deinstall ok config-files" and not purged, \
            f"dpkg -r left {left}, status {removed!r}, then {purged!r}"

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

    def test_the_service_runs_as_the_board_user_and_fails_a_bad_night(self):
        board = self.board()
        user = pwd.getpwnam("nobody")
        shutil.chown(board, user.pw_uid, user.pw_gid)
        drop_in = board.parent / "board.conf"
        example = pathlib.Path(f"/{DOC}/examples/board.conf").read_text()
        drop_in.write_text(example.replace("/srv/bbs/tarnwick", str(board)).replace("=bbs", "=nobody")
                           .replace("Group=nobody", f"Group={user.pw_gid}"))
        unit = f"/{UNITS}/tqtoday@.service"
        settings = unit_settings(unit, drop_in)
        # User= and Group= as systemd takes them, the umask as it sets it.
        as_user = ["setpriv", f"--reuid={one(settings, 'User')}", f"--regid={one(settings, 'Group')}",
                   "--init-groups"]
        umask = int(one(settings, "UMask"), 8)

        def night(extra_env=None):
            argv, cwd, env = service_run(unit, drop_in, extra_env)
            return run(as_user + argv, cwd=cwd, env=env, text=False, start_new_session=True,
                       preexec_fn=lambda: os.umask(umask))

        # On today's date: the preloaded clock would start in setpriv, as
        # root, and could not share its state with the board's user.
        done = night()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual((board / "WELCOME2.BBS").stat().st_uid, user.pw_uid)
        self.assertEqual((board / "WELCOME2.BBS").stat().st_mode & 0o777, 0o644)
        # The switches arrive as typed: the same files as a run by hand.
        by_hand = self.board()
        self.assertEqual(settings["environment"]["TQTODAY_SWITCHES"], "/O WELCOME2 /S Tarnwick's BBS /U")
        plain = {"PATH": "/usr/bin:/bin"}
        run(["/usr/bin/tqtoday", "/O", "WELCOME2", "/S", "Tarnwick's BBS", "/U"], cwd=by_hand, env=plain,
            check=True, start_new_session=True)
        for name in ("WELCOME2.BBS", "WELCOME2.CLR"):
            self.assertEqual((board / name).read_bytes(), (by_hand / name).read_bytes(), name)

        # Yesterday's display files stay, and no month file for today: the
        # unit fails, with the halt's reason on standard error (the journal).
        yesterday = (board / "WELCOME2.BBS").read_bytes()
        for month in MONTHS:
            (board / f"TODAY.{month}").unlink()
        halted = night()
        self.assertEqual(halted.returncode, 253, halted.stdout + halted.stderr)
        self.assertIn(b" not found!\n", halted.stderr)
        self.assertEqual((board / "WELCOME2.BBS").read_bytes(), yesterday)

        with drop_in.open("a") as more:
            more.write('Environment="TQTODAY_SWITCHES=/O NOSUCHDIR\\\\WELCOME2 /S Board"\n')
        shutil.copy(f"/{DOC}/examples/board/TODAY.JAN", board)
        failed = night({"TQTODAY_DATE": "2027-01-03"})
        self.assertEqual(failed.returncode, 3, failed.stdout + failed.stderr)
        self.assertRegex(failed.stdout, rb"^Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")


class PackageUpgradeAndRemoval(unittest.TestCase):
    """The maintainer scripts as dpkg runs them, where no systemd runs (the
    test's copy of the system); root only, as InstalledPackage."""

    def test_an_enabled_timer_stays_through_an_upgrade_and_is_disabled_on_removal(self):
        require_a_machine_for_installing()
        link = pathlib.Path("/etc/systemd/system/timers.target.wants/tqtoday@tqtest.timer")
        self.addCleanup(run, ["dpkg", "--purge", "tqtoday"])
        self.addCleanup(link.unlink, missing_ok=True)
        dpkg = lambda *args: self.assertEqual(run(["dpkg", *args]).returncode, 0, args)
        dpkg("-i", str(DEB))
        enabled = run(["systemctl", "enable", "tqtoday@tqtest.timer"])
        self.assertEqual(enabled.returncode, 0, enabled.stderr)
        self.assertTrue(link.is_symlink() and link.exists())
        # The same version again: dpkg upgrades, with prerm upgrade and
        # postinst configure.
        dpkg("-i", str(DEB))
        self.assertTrue(link.is_symlink() and link.exists(), "the upgrade disabled the timer")
        dpkg("-r", "tqtoday")
        self.assertFalse(os.path.lexists(link), "the removal left the timer enabled")
        dpkg("--purge", "tqtoday")
        self.assertEqual(package_status(), "")


if __name__ == "__main__":
    unittest.main()

"""The README's set-up of a new board, run from the raw README.md as it
stands, in a temporary root: the block between its board-setup markers, the
crontab line and the removal block. The board's directory and
/etc/systemd/system become folders of the temporary root, the programs are
the built ones, and the commands that need root or systemd (apt-get,
useradd, systemctl, journalctl, crontab, dpkg, userdel) are left out; what
the timer's service would run is run in their place, with the settings the
block wrote.

The programs come from the environment, which ctest sets: TQTODAY, TQCHECK,
TQIMPORT and MAKE_USERFILE. Needs Debian's `calendar` (the system's
calendar files).
"""

import grp
import os
import pathlib
import pwd
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

import processes
import runenv

REPO = pathlib.Path(__file__).resolve().parents[2]
README = REPO / "README.md"
BOARD_CONF = REPO / "packaging" / "board.conf"
SETUP = ("<!-- board-setup: begin -->", "<!-- board-setup: end -->")
REMOVAL = ("<!-- board-removal: begin -->", "<!-- board-removal: end -->")
FENCE = re.compile(r"^```")
HEREDOC = re.compile(r"<<-?'(\w+)'$")
CRON_LINE = re.compile(r"^ {4}5 0 \* \* \*\s+(.+)$", re.M)
# The places the set-up writes, moved into the temporary root.
SYSTEM_PLACES = ("/srv/bbs", "/etc/systemd/system", "/etc/tqtoday")
# Any other place of the system that a command could write.
OTHER_SYSTEM_PATH = re.compile(r"(?<![\w/.-])/(etc|srv|var|home|root|opt)(/|\b)")
NEEDS_ROOT = ("apt-get", "useradd", "systemctl", "journalctl", "crontab", "dpkg", "userdel")
BOARD_ACCOUNT_PREFIX = "sudo -u "
SUDO = "sudo "
SYSTEM_CALENDARS = "/usr/share/calendar"
MONTHS = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC".split()
BOARD_NAME = "Tarnwick's BBS"
RUN_TIMEOUT = 60


def readme_block(markers=SETUP):
    """The commands of a block between markers, a fenced code block, its
    lines taken as they stand in the raw file, as a paste gives them to the
    shell; a here-document with its lines is one command."""
    text = README.read_text()
    begin, end = text.index(markers[0]), text.index(markers[1])
    lines = text[begin + len(markers[0]):end].strip("\n").splitlines()
    assert FENCE.match(lines[0]) and lines[-1] == "```", lines
    lines = lines[1:-1]
    commands = []
    while lines:
        command = lines.pop(0)
        if command.startswith("#") or not command.strip():
            continue
        heredoc = HEREDOC.search(command)
        if heredoc:
            body = lines[:lines.index(heredoc[1]) + 1]
            del lines[:len(body)]
            command = "\n".join([command, *body])
        commands.append(command)
    return commands


def shell_script(commands, in_root):
    """The commands as a script, those that need root or systemd left out
    (returned apart); sudo taken off."""
    script, skipped = ["set -euo pipefail"], []
    for command in commands:
        if command.startswith(BOARD_ACCOUNT_PREFIX):
            command = command.split(None, 3)[3]
        elif command.startswith(SUDO):
            command = command[len(SUDO):]
        if command.split()[0] in NEEDS_ROOT:
            skipped.append(command)
            continue
        script.append(in_root(command))
    return "\n".join(script), skipped


def unit_settings(text):
    """A drop-in's [Service] settings, and its Environment= variables (the
    quoting as systemd reads it, for the values used here)."""
    settings, environment, section = {}, {}, None
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            section = line
        elif section == "[Service]":
            key, value = line.split("=", 1)
            if key == "Environment":
                environment.update(word.split("=", 1) for word in shlex.split(value))
            else:
                settings[key] = value
    return settings, environment


def run_shell(script, cwd, env, shell="/bin/bash"):
    # A session of its own: no controlling terminal, as in a script.
    return processes.run([shell, "-c", script], cwd=cwd, env=env, capture_output=True, text=True,
                         errors="replace", timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL,
                         start_new_session=True)


def outside(commands):
    """A place of the system that the README's commands name, as the README
    writes them, other than those the test moves into the temporary root.
    Only the README's own text is looked at: where the clone, the build and
    the temporary root are is no part of it."""
    for place in SYSTEM_PLACES:
        commands = commands.replace(place, "PLACE")
    return OTHER_SYSTEM_PATH.search(commands)


def unmoved(script, root):
    """A place that the test moves into the temporary root but that the
    script still names outside it."""
    for place in SYSTEM_PLACES:
        script = script.replace(f"{root}{place}", "ROOT")
    return re.search("|".join(re.escape(place) for place in SYSTEM_PLACES), script)


@unittest.skipUnless(os.path.isdir(SYSTEM_CALENDARS), "Debian's calendar package")
class NewBoardFromReadme(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="tq-readme-board-"))
        bin_dir = cls.root / "bin"
        bin_dir.mkdir()
        cls.programs = {}
        for name in ("tqtoday", "tqcheck", "tqimport"):
            cls.programs[name] = runenv.program(name.upper())
            (bin_dir / name).symlink_to(cls.programs[name])
        cls.env = {"PATH": f"{bin_dir}:/usr/bin:/bin", "TZ": os.environ.get("TZ", "")}
        if not cls.env["TZ"]:
            del cls.env["TZ"]
        cls.commands = readme_block()
        cls.script, cls.skipped = shell_script(cls.commands, cls.in_root)
        cls.result = run_shell(cls.script, cls.root, cls.env)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    @classmethod
    def in_root(cls, command):
        """The command with the system's places in the temporary root and
        the board's account as this test's own."""
        for place in SYSTEM_PLACES:
            command = command.replace(place, f"{cls.root}{place}")
        own_user = pwd.getpwuid(os.getuid()).pw_name
        own_group = grp.getgrgid(os.getgid()).gr_name
        return re.sub(r"-o (\S+) -g (\S+)", f"-o {own_user} -g {own_group}", command)

    def board_account_and_dir(self):
        useradd = next(shlex.split(c) for c in self.skipped if c.startswith("useradd"))
        return useradd[-1], useradd[useradd.index("--home-dir") + 1]

    def board_conf(self):
        """The board's drop-in, and the name of its board."""
        paths = list((self.root / "etc" / "systemd" / "system").glob("tqtoday@*.service.d/board.conf"))
        self.assertEqual(len(paths), 1, paths)
        return paths[0], re.fullmatch(r"tqtoday@(.+)\.service\.d", paths[0].parent.name)[1]

    def test_the_block_runs_and_writes_only_into_the_temporary_root(self):
        self.assertIsNone(outside("\n".join(self.commands)), self.commands)
        self.assertIsNone(unmoved(self.script, self.root), self.script)
        self.assertEqual(self.result.returncode, 0, self.result.stdout + self.result.stderr)

    def test_the_board_has_every_month_file_and_tqcheck_finds_nothing(self):
        account, home = self.board_account_and_dir()
        board = pathlib.Path(f"{self.root}{home}")
        for month in MONTHS:
            self.assertTrue((board / f"TODAY.{month}").is_file(), month)
        self.assertNotIn("warning", self.result.stdout)
        self.assertIn(f"-o {account} -g {account} {home}",
                      next(c for c in self.commands if c.startswith("sudo install -d -o")))
        # Each import, run again, adds nothing.
        before = {month: (board / f"TODAY.{month}").read_bytes() for month in MONTHS}
        again = [self.in_root(c.split(None, 3)[3]) for c in self.commands if "tqimport" in c]
        self.assertEqual(len(again), 2)
        rerun = run_shell(f"cd {board}\n" + "\n".join(again), self.root, self.env)
        self.assertEqual(rerun.returncode, 0, rerun.stderr)
        self.assertEqual(before, {month: (board / f"TODAY.{month}").read_bytes() for month in MONTHS})

    def test_the_preview_is_tomorrows_bulletin(self):
        _, home = self.board_account_and_dir()
        preview = pathlib.Path(f"{self.root}{home}") / "PREVIEW.BBS"
        self.assertIn(b"HISTORICAL EVENTS ON THIS DATE!", preview.read_bytes())
        # The colour file shown through iconv reached standard output.
        self.assertIn("HISTORICAL EVENTS ON THIS DATE!", self.result.stdout)

    def test_the_settings_run_the_board_as_the_timer_would(self):
        conf, name = self.board_conf()
        settings, environment = unit_settings(conf.read_text())
        example, example_environment = unit_settings(BOARD_CONF.read_text())
        self.assertEqual((settings.keys(), environment.keys()), (example.keys(), example_environment.keys()))
        account, home = self.board_account_and_dir()
        board = f"{self.root}{home}"
        self.assertEqual([settings[key] for key in ("User", "Group", "WorkingDirectory", "ReadWritePaths")],
                         [account, account, board, board])
        # The example names the same board.
        self.assertEqual(example["WorkingDirectory"], home)
        # Every systemd command names the board of the drop-in, and
        # systemd reads the drop-in before the timer starts.
        for command in self.skipped:
            for unit in re.findall(r"tqtoday@([\w.-]+?)(?:\.timer|\.service)?(?:\s|$)", command):
                self.assertEqual(unit, name, command)
        units = [c for c in self.skipped if c.startswith(("systemctl", "journalctl"))]
        self.assertLess(units.index("systemctl daemon-reload"),
                        units.index(f"systemctl enable --now tqtoday@{name}.timer"))
        self.assertIn(f"journalctl -u tqtoday@{name}", units)

        # The service: TQTODAY in WorkingDirectory, the switches one
        # argument that TQTODAY splits itself; a user born on the day shows
        # the board's name.
        board = pathlib.Path(settings["WorkingDirectory"])
        users = self.root / "users.txt"
        users.write_text("07/04/70\tPercival Quill\n")
        processes.run([runenv.program("MAKE_USERFILE"), str(users), str(board / "TQUSERS.DAT")], check=True,
                      timeout=RUN_TIMEOUT)
        self.addCleanup(os.remove, board / "TQUSERS.DAT")
        run = processes.run([self.programs["tqtoday"], environment["TQTODAY_SWITCHES"]], cwd=board,
                            env={**self.env, "TQTODAY_DATE": "2024-07-04"}, capture_output=True,
                            timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(f"19XX Percival Quill, user of {BOARD_NAME}!".encode(),
                      (board / "WELCOME2.BBS").read_bytes())
        self.assertTrue((board / "WELCOME2.CLR").is_file())

    def test_the_removal_steps_remove_the_board_and_its_drop_in(self):
        commands = readme_block(REMOVAL)
        self.assertIsNone(outside("\n".join(commands)), commands)
        # In a root of its own, after the set-up block ran there.
        root = pathlib.Path(tempfile.mkdtemp(prefix="tq-readme-removal-"))
        self.addCleanup(shutil.rmtree, root)

        def in_root(command):
            for place in SYSTEM_PLACES:
                command = command.replace(place, f"{root}{place}")
            return command

        set_up, _ = shell_script(self.commands, lambda c: self.in_root(c).replace(str(self.root), str(root)))
        self.assertEqual(run_shell(set_up, root, self.env).returncode, 0)
        self.assertTrue(list(root.glob("etc/systemd/system/tqtoday@*.service.d/board.conf")))
        script, skipped = shell_script(commands, in_root)
        removed = run_shell(script, root, self.env)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        # What the sysop made is gone: the drop-in, the board; and the steps
        # that need root name the timer, the crontab line, the package and
        # the account.
        self.assertEqual(list((root / "etc" / "systemd" / "system").iterdir()), [])
        self.assertFalse((root / "srv" / "bbs" / "tarnwick").exists())
        steps = "\n".join(skipped)
        for step in ("systemctl disable --now tqtoday@tarnwick.timer", "crontab -u bbs -l | grep -v tqtoday",
                     "dpkg --purge tqtoday", "userdel bbs"):
            self.assertIn(step, steps)


class ReadmeBlocksPaste(unittest.TestCase):
    def test_every_here_document_ends_where_a_paste_ends_it(self):
        # Pasted from the raw file, a here-document ends only at a line that
        # is its word alone: indented, it would leave the shell waiting.
        lines = README.read_text().splitlines()
        documents = [(number, HEREDOC.search(line)[1]) for number, line in enumerate(lines)
                     if HEREDOC.search(line)]
        self.assertTrue(documents)
        for number, word in documents:
            self.assertIn(word, lines[number + 1:], lines[number])


@unittest.skipUnless(os.path.isdir(SYSTEM_CALENDARS), "Debian's calendar package")
class CronLineFromReadme(unittest.TestCase):
    """The crontab line, run by /bin/sh as cron runs it, on a board in a
    temporary root: its output goes to a log in the board's directory."""

    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="tq-readme-cron-"))
        self.addCleanup(shutil.rmtree, self.root)
        line = CRON_LINE.search(README.read_text())[1]
        self.assertIsNone(outside(line), line)
        for place in SYSTEM_PLACES:
            line = line.replace(place, f"{self.root}{place}")
        self.assertIsNone(unmoved(line, self.root), line)
        self.command = line.replace("/usr/bin/tqtoday", runenv.program("TQTODAY"))
        self.board = pathlib.Path(re.match(r"cd (\S+) &&", self.command)[1])
        self.board.mkdir(parents=True)
        made = processes.run([runenv.program("TQIMPORT"), f"{SYSTEM_CALENDARS}/calendar.history"], cwd=self.board,
                             capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(made.returncode, 0, made.stderr)

    def cron(self):
        env = {"PATH": "/usr/bin:/bin", "TQTODAY_DATE": "2024-07-04"}
        return run_shell(self.command, "/", env, shell="/bin/sh")

    def test_a_night_writes_the_display_files_and_a_halt_fails_with_its_reason_in_the_log(self):
        night = self.cron()
        self.assertEqual((night.returncode, night.stdout, night.stderr), (0, "", ""))
        yesterday = (self.board / "WELCOME2.BBS").read_bytes()
        self.assertEqual((self.board / "tqtoday.log").read_bytes(), b"")

        # Yesterday's display files are there, today's month file is not:
        # the job fails.
        (self.board / "TODAY.JUL").unlink()
        halt = self.cron()
        self.assertEqual((halt.returncode, halt.stdout, halt.stderr), (253, "", ""))
        self.assertEqual((self.board / "WELCOME2.BBS").read_bytes(), yesterday)
        log = (self.board / "tqtoday.log").read_text()
        self.assertIn("TODAY.JUL not found!", log)
        self.assertIn("TQTODAY Halting!", log)


if __name__ == "__main__":
    unittest.main()

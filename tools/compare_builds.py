#!/usr/bin/python3
"""Runs two builds' programs on the same random boards and says whether
anything differs. For a change that must not change what the programs do:

  tools/compare_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--boards N] [--seed S]

Each board is one of three kinds:
  operator  month files as an operator writes them (CR LF lines of each
            day's events, birthdays, reminders and continuations, comments,
            now and then a line that tqcheck warns of), so that an import
            adds lines to them;
  faulted   the same, with a fault in some month files that makes tqimport
            leave the board alone (a bare LF line end, a Ctrl-Z before the
            end) or that it takes (a line cut, a CR without LF, a NUL);
  random    any bytes, every line end, Ctrl-Zs.
and has a user file and a calendar of entries in every date form tqimport
reads or passes over.

On each board, both builds run, each on its own copy: tqtoday without and
with /U; tqcheck on the board and on TODAY.JUL by its path; tqimport of the
calendar (of a kind S, B or R), tqcheck and tqtoday after it, and the same
import again, which finds its entries there already. After every run the
standard output, the standard error, the exit status and every file of the
board (its name, mode and bytes) are compared.

The date is fixed at 2024-07-04 through libfaketime. It prints each
difference, then how many imports added lines and how many were refused (so
that a run shows both were compared). Exit status 0 when every run of the
two builds gave the same, 1 otherwise.
"""

import argparse
import os
import random
import shutil
import stat
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "bench"))
import make_inputs  # an operator's lines of a day, as the bench's boards have them
import processes
import runenv

MONTHS = make_inputs.MONTH_NAMES
MONTH_WORDS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
DAYS_IN_MONTH = make_inputs.DAYS_IN_MONTH
TODAY_MONTH = 7
TODAY_DAY = 4
TODAY = "0704"
RUN_TIMEOUT = 120


# ------------------------------------------------------------ month files

def odd_line(rng, month):
    """A line that tqcheck warns of and tqimport takes."""
    key = f"{month:02d}{rng.randint(1, DAYS_IN_MONTH[month - 1]):02d}"
    return rng.choice([
        f"s{key}1970 lower-case type",
        f"S{rng.randint(1, 12):02d}15 key of another month",
        f"S{month:02d}3x key not digits",
        f"S{month:02d}00 no such day",
        f"S{key}1999 " + make_inputs.text_of_length(rng, rng.randint(256, 600)),
        f"S{key}1999 caf\u00e9 in UTF-8".encode("utf-8").decode("latin-1"),
        f"S{key}1999 caf\x82 in CP437",
        f"S{key}1999 a NUL\x00 in it",
        f"R{key}    9 no weekday",
    ])


def operator_month(rng, month):
    lines = [f"; TODAY.{MONTHS[month - 1]}"]
    for day in range(1, DAYS_IN_MONTH[month - 1] + 1):
        lines.extend(make_inputs.day_lines(rng, month, day, rng.choice([0, 1, 2, 3, 5, 8])))
        if month == TODAY_MONTH and day == TODAY_DAY:
            lines.extend(f"{rng.choice('SBR')}{TODAY}{rng.randint(1900, 1999)} today {n}" for n in range(20))
        if rng.random() < 0.03:
            lines.append(odd_line(rng, month))
    text = "".join(line + "\r\n" for line in lines)
    if rng.random() < 0.1:
        text = text[:-2] + rng.choice(["", "\x1a"])  # no line end, or a Ctrl-Z, at the very end
    return text


def fault(rng, text):
    """The text with a fault placed in one of its line ends or behind a line."""
    ends = [at for at in range(len(text)) if text.startswith("\r\n", at)]
    if not ends:
        return text + "\n"
    at = rng.choice(ends)
    kind = rng.choice(["bare LF", "Ctrl-Z", "CR only", "CR LF LF"])
    if kind == "bare LF":
        return text[:at] + text[at + 1:]
    if kind == "Ctrl-Z":
        return text[:at + 2] + "\x1a" + text[at + 2:]
    if kind == "CR only":
        return text[:at + 1] + text[at + 2:]
    return text[:at + 2] + "\n" + text[at + 2:]


def key_like_today(rng):
    roll = rng.random()
    if roll < 0.3:
        return TODAY
    key = list(TODAY)
    if roll < 0.8:
        key[rng.randrange(4)] = rng.choice("0123456789x\r\n\0")
        return "".join(key)
    return "".join(key[:rng.randrange(4)])


def text_byte(rng):
    if rng.random() < 0.8:
        return chr(rng.randint(32, 126))
    return rng.choice(["\n", "\0", "\t", chr(rng.randint(128, 255)), "\r", "z"])


def random_month(rng):
    """Any bytes: keys like today's, every line end, now and then a Ctrl-Z."""
    lines = []
    for _ in range(rng.randint(0, 3000)):
        length = rng.choice([rng.randint(0, 60)] * 8 + [rng.randint(60, 400), rng.randint(0, 3000)])
        line = rng.choice("SSSBBRRs; ") + key_like_today(rng) + "".join(text_byte(rng) for _ in range(length))
        line += rng.choice(["\r\n"] * 6 + ["\r", "\r\n\n", "\n", ""])
        if rng.random() < 0.0005:
            line += "\x1a"
        lines.append(line)
    text = "".join(lines)
    if rng.random() < 0.2:
        text += "\x1a" + "after the end\r\n"
    return text


# ------------------------------------------------------------ calendars

def calendar_date(rng, month, day):
    name = MONTH_WORDS[month - 1]
    return rng.choice([f"{month:02d}/{day:02d}", f"{month}/{day}", f"{name} {day}", f"{day} {name}",
                       f"{name}{'y' if month == TODAY_MONTH else ''} {day}"])


def calendar(rng, months):
    """Entries for the given months in the date forms tqimport reads, with
    continuations, comments, lines it passes over and texts of every kind
    (UTF-8 with and without CP437's characters, Latin-1, long ones)."""
    lines = [b"/*", b" * A board's calendar", b" */", b"#ifndef _board_", b"#define _board_", b"LANG=UTF-8"]
    for month in months:
        for _ in range(rng.randint(1, 30)):
            day = TODAY_DAY if month == TODAY_MONTH and rng.random() < 0.3 else \
                rng.randint(1, DAYS_IN_MONTH[month - 1])
            text = rng.choice([make_inputs.text_of_length(rng, rng.randint(5, 70)).encode(),
                               make_inputs.text_of_length(rng, rng.randint(100, 400)).encode(),
                               "Caf\u00e9 Zo\u00eb \u2192 the pier \u2014 opens".encode(), "\u4e2d\u6587".encode(),
                               b"caf\xe9 in Latin-1"])
            lines.append(calendar_date(rng, month, day).encode() + b"\t" + text)
            for _ in range(rng.choice([0, 0, 0, 1, 2, 60])):
                lines.append(b"\t" + make_inputs.text_of_length(rng, rng.randint(3, 60)).encode())
        lines.append(rng.choice([f"{MONTH_WORDS[month - 1]} Sun+1\ta weekday rule", "Easter-2\teaster",
                                 "*/15\tevery month", "02/30\tno such day", "13/01\tno such month",
                                 "// a comment", "#define X", "not a dated line", "07/05"]).encode())
    lines.append(b"#endif")
    return b"\n".join(lines) + b"\n"


# ------------------------------------------------------------ boards

def user_file(rng, count):
    records = bytearray()
    for _ in range(count):
        record = bytearray(315)
        name = rng.choice(["Ada Arden", "Bram Holm", "Cora Vale", "x" * 40]).encode()[:35]
        record[0] = len(name)
        record[1:1 + len(name)] = name
        date = rng.choice(["07/04/70", "07/05/71", "12/31/99", "7/4/70", "07/04/7"]).encode()
        record[105] = len(date)
        record[106:106 + len(date)] = date
        records += record
    return bytes(records)


def make_board(rng, folder):
    """A board of one kind (see the module's text); returns its kind."""
    os.makedirs(folder)
    kind = rng.choice(["operator"] * 9 + ["faulted"] * 5 + ["random"] * 6)
    for month in range(1, 13):
        if month != TODAY_MONTH and rng.random() < 0.25:
            continue  # a missing month, which an import makes like the others
        text = random_month(rng) if kind == "random" else operator_month(rng, month)
        if kind == "faulted" and rng.random() < 0.4:
            text = fault(rng, text)
        with open(os.path.join(folder, f"TODAY.{MONTHS[month - 1]}"), "wb") as f:
            f.write(text.encode("latin-1"))
    with open(os.path.join(folder, "TQUSERS.DAT"), "wb") as f:
        f.write(user_file(rng, rng.randint(0, 300)))
    months = sorted({TODAY_MONTH} | set(rng.sample(range(1, 13), rng.randint(0, 3))))
    with open(os.path.join(folder, "cal.txt"), "wb") as f:
        f.write(calendar(rng, months))
    return kind


# ------------------------------------------------------------ runs

def run(env, argv, cwd):
    """Exit status, standard output and standard error, with the board's
    path written as BOARD."""
    result = processes.run(argv, cwd=cwd, env=env, stdin=processes.subprocess.DEVNULL, capture_output=True,
                           timeout=RUN_TIMEOUT)
    return (result.returncode, result.stdout.replace(cwd.encode(), b"BOARD"),
            result.stderr.replace(cwd.encode(), b"BOARD"))


def tree(folder):
    """Every file under the folder: its mode and bytes by its name."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = (stat.filemode(os.lstat(path).st_mode), f.read())
    return found


def outcome(build, board, scratch, env, import_kind):
    """Everything the three programs give on copies of the board, in the
    order they ran."""
    program = {name: os.path.join(build, name) for name in ("tqtoday", "tqcheck", "tqimport")}
    tqtoday = [program["tqtoday"], "/O", "WELCOME2", "/S", "B"]
    results = {}
    copy = os.path.join(scratch, "run")

    def step(what, argv):
        results[what] = run(env, argv, copy)
        results[what + ", files after it"] = tree(copy)

    for switches in ([], ["/U"]):
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(board, copy)
        step(f"tqtoday {' '.join(switches)}".rstrip(), tqtoday + switches)
    shutil.rmtree(copy)
    shutil.copytree(board, copy)
    step("tqcheck", [program["tqcheck"]])
    step("tqcheck TODAY.JUL", [program["tqcheck"], os.path.join(copy, "TODAY.JUL")])
    importing = [program["tqimport"], "--kind", import_kind, "--wait", "0", "--into", copy,
                 os.path.join(copy, "cal.txt")]
    step("tqimport", importing)
    step("tqcheck after the import", [program["tqcheck"]])
    step("tqtoday after the import", tqtoday)
    step("tqimport again", importing)
    shutil.rmtree(copy)
    return results


def month_files(files):
    return {name: content for name, content in files.items() if name.startswith("TODAY.")}


def differences(old, new):
    """What differs between two outcomes, one line each."""
    found = []
    for what in old:
        if what.endswith("files after it"):
            names = sorted(set(old[what]) | set(new[what]))
            found += [f"{what}: {name}" for name in names if old[what].get(name) != new[what].get(name)]
        else:
            for part, name in enumerate(("exit status", "standard output", "standard error")):
                if old[what][part] != new[what][part]:
                    found.append(f"{what}: {name}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--boards", type=int, default=40)
    parser.add_argument("--seed", type=int, default=30)
    args = parser.parse_args()
    # The tests' own environment: the date faked, nothing else of the caller's
    # but what a sanitizer build needs; no terminal.
    env = dict(runenv.faked_date_env(), TERM="dumb")
    rng = random.Random(args.seed)
    differing = 0
    added = refused = 0
    with tempfile.TemporaryDirectory() as scratch:
        for n in range(args.boards):
            board = os.path.join(scratch, f"board{n}")
            kind = make_board(rng, board)
            import_kind = rng.choice("SSBR")
            old = outcome(os.path.abspath(args.old), board, scratch, env, import_kind)
            new = outcome(os.path.abspath(args.new), board, scratch, env, import_kind)
            for line in differences(old, new):
                differing += 1
                print(f"board {n} ({kind}): {line} differs")
            if month_files(old["tqimport, files after it"]) != month_files(old["tqcheck TODAY.JUL, files after it"]):
                added += 1
            elif old["tqimport"][0] == 2:
                refused += 1
            shutil.rmtree(board)
    print(f"{args.boards} boards, {added} imports that added lines, {refused} refused: "
          + ("no difference" if differing == 0 else f"{differing} differences"))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

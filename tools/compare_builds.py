#!/usr/bin/python3
"""Runs two builds' programs on the same random boards and says whether
anything differs: tqtoday (with and without /U) and every file it leaves,
tqcheck's report on each board, and tqimport's month files after an import.
For a change that must not change what the programs do:

  tools/compare_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--boards N] [--seed S]

The date is fixed at 2024-07-04 through libfaketime. Exit status 0 when
every run of the two builds gave the same, 1 otherwise.
"""

import argparse
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import runenv

MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
TODAY = "0704"


def key_like_today(rng):
    roll = rng.random()
    if roll < 0.3:
        return TODAY
    key = list(TODAY)
    if roll < 0.8:
        column = rng.randrange(4)
        key[column] = rng.choice("0123456789x\r\n\0")
        return "".join(key)
    return "".join(key[:rng.randrange(4)])


def text_byte(rng):
    roll = rng.random()
    if roll < 0.8:
        return chr(rng.randint(32, 126))
    return rng.choice(["\n", "\0", "\t", chr(rng.randint(128, 255)), "\r", "z"])


def month_file(rng, clean):
    """Lines of today's key or one like it; on a clean board plain text in
    CR LF lines, else any bytes, every line end and now and then a Ctrl-Z."""
    lines = []
    for _ in range(rng.randint(0, 3000)):
        kind = rng.choice("SSSBBRRs; ")
        length = rng.choice([rng.randint(0, 60)] * 8 + [rng.randint(60, 400), rng.randint(0, 3000)])
        if clean:
            line = kind + TODAY + "".join(chr(rng.randint(32, 126)) for _ in range(length)) + "\r\n"
            if rng.random() < 0.7:
                line = line[:1] + key_like_today(rng).ljust(4, "0") + line[5:]
        else:
            line = kind + key_like_today(rng) + "".join(text_byte(rng) for _ in range(length))
            line += rng.choice(["\r\n"] * 6 + ["\r", "\r\n\n", "\n", ""])
            if rng.random() < 0.0005:
                line = line + "\x1a"
        lines.append(line)
    text = "".join(lines)
    if rng.random() < 0.2:
        text += "\x1a" + "after the end\r\n"
    return text.encode("latin-1")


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
    os.makedirs(folder)
    clean = rng.random() < 0.5
    for month in MONTHS:
        if month == "JUL" or rng.random() < 0.3:
            with open(os.path.join(folder, f"TODAY.{month}"), "wb") as f:
                f.write(month_file(rng, clean))
    with open(os.path.join(folder, "TQUSERS.DAT"), "wb") as f:
        f.write(user_file(rng, rng.randint(0, 300)))
    with open(os.path.join(folder, "cal.txt"), "wb") as f:
        f.write("".join(f"{m:02d}/{d:02d}\tentry {m} {d} {rng.random()}\n"
                        for m in (6, 7, 8) for d in range(1, 29, rng.randint(1, 5))).encode())


def run(env, argv, cwd):
    result = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return result.returncode, result.stdout, result.stderr.replace(cwd.encode(), b"BOARD")


def tree(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def outcome(build, board, scratch, env):
    """Everything the three programs give on a copy of the board."""
    results = {}
    for switches in ([], ["/U"]):
        copy = os.path.join(scratch, "run")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(board, copy)
        results[f"tqtoday {switches}"] = run(env, [os.path.join(build, "tqtoday"), "/O", "WELCOME2", "/S", "B"]
                                             + switches, copy)
        results[f"tqtoday {switches} files"] = tree(copy)
    copy = os.path.join(scratch, "run")
    results["tqcheck"] = run(env, [os.path.join(build, "tqcheck")], copy)
    results["tqimport"] = run(env, [os.path.join(build, "tqimport"), "--into", copy, os.path.join(copy, "cal.txt")],
                              copy)
    results["tqimport files"] = tree(copy)
    results["tqcheck after import"] = run(env, [os.path.join(build, "tqcheck")], copy)
    shutil.rmtree(copy)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--boards", type=int, default=40)
    parser.add_argument("--seed", type=int, default=30)
    args = parser.parse_args()
    env = dict(os.environ, LD_PRELOAD=runenv.find_libfaketime(), FAKETIME="@2024-07-04 12:00:00", TERM="dumb")
    rng = random.Random(args.seed)
    differing = 0
    with tempfile.TemporaryDirectory() as scratch:
        for n in range(args.boards):
            board = os.path.join(scratch, f"board{n}")
            make_board(rng, board)
            old = outcome(os.path.abspath(args.old), board, scratch, env)
            new = outcome(os.path.abspath(args.new), board, scratch, env)
            for what in old:
                if old[what] != new[what]:
                    differing += 1
                    print(f"board {n}: {what} differs")
            shutil.rmtree(board)
    print(f"{args.boards} boards: " + ("no difference" if differing == 0 else f"{differing} differences"))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The benchmark behind `make bench`.

Generates its inputs under BUILD_DIR/bench/ (never in the source tree; see
make_inputs.py, which makes them without timing anything), runs the real
program, BUILD_DIR/tqtoday, on them several times (the date fixed at
2024-07-04 through libfaketime, no terminal), and prints one table
(report.py): the median wall time, the input throughput, the peak resident
memory and the CPU time of each command, next to `cat` and `grep -c` of
today's key on the same files and a process that does nothing, all measured
in the same run. Beside tqtoday stand the companion programs: tqcheck on the
TODAY.JUL that tqtoday reads (and on the whole realistic board), and
tqimport importing a generated calendar into a fresh board. Below the table
it sets the wall times and peak memory against their targets (report.py).
Then, as information with no target, the instruction counts that valgrind's
callgrind reports, per input byte, with the functions where they go, and per
record of the user file: the run with /U against the run without it
(callgrind.py).

It measures and prints; it never fails on a figure. It stops with a message
only when something it needs is missing or a run of a program goes wrong.

Inputs:
  realistic   TODAY.JAN .. TODAY.DEC of about 3,000 lines each, a user file
              of 10,000 records; the run reads TODAY.JUL and TQUSERS.DAT.
              And calendar.bench, the calendar that tqimport imports.
  large       TODAY.JUL of about 1 GB and a user file of 1,000,000 records
              (315 MB). Kept between runs and made again only when missing or
              when the generator changes; `rm -rf BUILD_DIR/bench` frees it.
  short       TODAY.JUL of about 1 GB of lines of 20 to 60 characters, kept
              as the large one is. On it and on the large TODAY.JUL, beside
              tqtoday and tqcheck: grep -c '^.0704' (LC_ALL=C), rg -c
              '^.0704' when ripgrep is installed, and wc -l.
  ten         TODAY.JUL of about 10 MB, for callgrind only.
  import      TODAY.JUL of 2, 60 and (when the disk has room) 200 MB and a
              calendar of 8,000 entries, 700 of them in July: tqimport's
              month side, its wall time and peak memory against the size of
              the month file (--no-month-side leaves it out).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys

import callgrind
import make_inputs
import report

HERE = os.path.dirname(os.path.abspath(__file__))
# The tests' runenv.py, for the one libfaketime lookup.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import runenv

DATE = "2024-07-04 12:00:00"
TODAY_KEY = "0704"

TQTODAY_ARGS = ["/O", "WELCOME2", "/S", "Bench", "Board", "BBS"]


# ----------------------------------------------------------------- measuring

class Tools:
    def __init__(self, build_dir, scratch):
        self.build_dir = build_dir
        self.scratch = scratch
        self.program = os.path.join(build_dir, "tqtoday")
        self.tqcheck = os.path.join(build_dir, "tqcheck")
        self.tqimport = os.path.join(build_dir, "tqimport")
        self.sh = shutil.which("sh")
        self.faketime = None
        self.measure = os.path.join(scratch, "measure")
        self.valgrind = shutil.which("valgrind")
        self.annotate = shutil.which("callgrind_annotate")
        self.cat = shutil.which("cat")
        self.grep = shutil.which("grep")
        self.true = shutil.which("true")
        self.env = shutil.which("env")
        self.wc = shutil.which("wc")
        self.rg = shutil.which("rg")
        self.against = None

    def environment(self):
        return [f"LD_PRELOAD={self.faketime}", f"FAKETIME=@{DATE}"]


def fail(message):
    print(f"bench: {message}", file=sys.stderr)
    sys.exit(1)


def build_type(build_dir):
    """The build type; an empty one is the project's default, RelWithDebInfo."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "RelWithDebInfo"
    except OSError:
        pass
    return ""


def compiler_of(build_dir):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return shutil.which("c++") or "c++"


def prepare_tools(build_dir, scratch):
    tools = Tools(build_dir, scratch)
    for program in (tools.program, tools.tqcheck, tools.tqimport):
        if not os.access(program, os.X_OK):
            fail(f"{program} is missing: `make bench` builds it first")
    kind = build_type(build_dir)
    if kind not in ("Release", "RelWithDebInfo"):
        fail(f"{build_dir} is configured as {kind or 'nothing'}; the benchmark wants an "
             f"optimised build: configure it with -DCMAKE_BUILD_TYPE=RelWithDebInfo (or Release), "
             f"or use another BUILD_DIR")
    try:
        tools.faketime = runenv.find_libfaketime()
    except runenv.HarnessError as error:
        fail(str(error))
    for name in ("cat", "grep", "true", "sh", "env", "wc"):
        if getattr(tools, name) is None:
            fail(f"`{name}` not found: install Debian's package coreutils / grep")
    os.makedirs(scratch, exist_ok=True)
    source = os.path.join(HERE, "measure.cpp")
    if (not os.path.exists(tools.measure)
            or os.path.getmtime(tools.measure) < os.path.getmtime(source)):
        subprocess.run([compiler_of(build_dir), "-O2", "-std=c++17", "-o", tools.measure, source],
                       check=True)
    return tools


def run_once(tools, command, cwd, output=os.devnull):
    argv = [tools.measure, "-C", cwd, "-o", output]
    for setting in tools.environment():
        argv += ["-e", setting]
    argv += ["--"] + command
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, check=True)
    wall_ns, rss_kb, code, user_us, sys_us = (int(x) for x in result.stdout.split())
    return {"wall": wall_ns / 1e9, "rss": rss_kb * 1024, "code": code, "user": user_us / 1e6, "sys": sys_us / 1e6}


class Row:
    def __init__(self, label, command, cwd, input_bytes, ours=False, codes=(0,), output=os.devnull):
        self.label = label
        self.output = output
        self.command = command
        self.cwd = cwd
        self.input_bytes = input_bytes
        self.ours = ours
        self.codes = codes
        self.samples = []

    def median(self, key):
        return statistics.median(s[key] for s in self.samples)

    def peak_rss(self):
        return max(s["rss"] for s in self.samples)


def measure_rows(tools, rows, runs):
    # One run of each first, untimed: the files come into the page cache and
    # tqtoday's exit code is checked.
    for row in rows:
        sample = run_once(tools, row.command, row.cwd, row.output)
        if sample["code"] not in row.codes:
            fail(f"{' '.join(row.command)} in {row.cwd} ended with exit code {sample['code']}")
    # The rows take turns, so that a slow moment of the machine touches all.
    for _ in range(runs):
        for row in rows:
            row.samples.append(run_once(tools, row.command, row.cwd, row.output))


def tqtoday_command(tools, users):
    return [tools.program] + TQTODAY_ARGS + (["/U"] if users else [])


def file_size(folder, name):
    return os.path.getsize(os.path.join(folder, name))


def month_files_size(folder):
    return sum(file_size(folder, f"TODAY.{month}") for month in make_inputs.MONTH_NAMES)


def import_command(tools, folder):
    # Each run imports into a board made anew (its removal is timed too, and
    # costs next to nothing beside the import).
    board = os.path.join(tools.scratch, "import-board")
    script = 'rm -rf "$1" && mkdir "$1" && exec "$0" --into "$1" "$2"'
    return [tools.sh, "-c", script, tools.tqimport, board, os.path.join(folder, make_inputs.CALENDAR_NAME)]


def companion_rows(tools, folder, events, with_board):
    """TQCHECK on the month file tqtoday reads, and on the realistic board
    TQCHECK on the whole board and TQIMPORT importing the calendar."""
    rows = [Row("tqcheck TODAY.JUL", [tools.tqcheck, "TODAY.JUL"], folder, events, codes=(0, 1))]
    if with_board:
        board = month_files_size(folder) + file_size(folder, "TQUSERS.DAT")
        rows.append(Row("tqcheck, whole board", [tools.tqcheck], folder, board, codes=(0, 1)))
        calendar = file_size(folder, make_inputs.CALENDAR_NAME)
        rows.append(Row("tqimport, fresh board", import_command(tools, folder), folder, calendar))
    return rows


def measure_against(tools, folder, runs):
    """tqtoday /U of this build and of the build that --against names, on
    one board, in pairs that take turns in both orders (this, other; other,
    this), so that each runs as often after the other as after itself."""
    total = file_size(folder, "TODAY.JUL") + file_size(folder, "TQUSERS.DAT")
    ours = Row("tqtoday /U", tqtoday_command(tools, True), folder, total, ours=True)
    theirs = Row(report.AGAINST_LABEL + " /U", [tools.against] + TQTODAY_ARGS + ["/U"], folder, total)
    measure_rows(tools, [ours, theirs], 0)
    for pair in range(runs):
        for row in (ours, theirs) if pair % 2 == 0 else (theirs, ours):
            row.samples.append(run_once(tools, row.command, row.cwd, row.output))
    return ours, theirs


def scenario_rows(tools, name, folder, users, with_startup, companions=True):
    events = file_size(folder, "TODAY.JUL")
    files = ["TODAY.JUL"] + (["TQUSERS.DAT"] if users else [])
    total = events + (file_size(folder, "TQUSERS.DAT") if users else 0)
    rows = [
        Row("tqtoday" + (" /U" if users else ""), tqtoday_command(tools, users), folder, total, ours=True),
        Row("cat >/dev/null", [tools.cat] + files, folder, total),
        # Its count goes to a file: GNU grep stops at the first match when its
        # output is /dev/null, and would not read the whole input.
        Row(f"grep -c {TODAY_KEY}", [tools.grep, "-c", TODAY_KEY] + files, folder, total, codes=(0, 1),
            output=os.path.join(tools.scratch, "grep-count.txt")),
    ]
    if companions:
        if users:
            rows.append(Row("tqtoday", tqtoday_command(tools, False), folder, events))
        rows += companion_rows(tools, folder, events, with_startup)
    if with_startup:
        rows.append(Row("true (does nothing)", [tools.true], folder, 0))
        rows.append(Row("tqtoday, no parameters", [tools.program], folder, 0))
    return name, rows


# The rows that the reader's limits are set against: tqtoday beside
# `grep -c '^.0704'` (in the C locale) and `rg -c '^.0704'`, tqcheck beside
# `wc -l`, on one TODAY.JUL.
LIMIT_PATTERN = "^." + TODAY_KEY


def limit_rows(tools, folder):
    events = file_size(folder, "TODAY.JUL")
    count = os.path.join(tools.scratch, "limit-count.txt")
    rows = [Row(f"grep -c '{LIMIT_PATTERN}' (C)", [tools.env, "LC_ALL=C", tools.grep, "-c", LIMIT_PATTERN,
                                                  "TODAY.JUL"], folder, events, codes=(0, 1), output=count)]
    if tools.rg is not None:
        rows.append(Row(f"rg -c '{LIMIT_PATTERN}'", [tools.rg, "-c", LIMIT_PATTERN, "TODAY.JUL"], folder, events,
                        codes=(0, 1), output=count))
    rows.append(Row("wc -l", [tools.wc, "-l", "TODAY.JUL"], folder, events))
    return rows


def short_scenario(tools, folder):
    """The events file of short lines: tqtoday, cat, tqcheck and the limit rows."""
    events = file_size(folder, "TODAY.JUL")
    rows = [
        Row("tqtoday", tqtoday_command(tools, False), folder, events, ours=True),
        Row("cat >/dev/null", [tools.cat, "TODAY.JUL"], folder, events),
        Row("tqcheck TODAY.JUL", [tools.tqcheck, "TODAY.JUL"], folder, events, codes=(0, 1)),
    ] + limit_rows(tools, folder)
    return "short lines", rows


def month_side_rows(tools, folder, sizes):
    """TQIMPORT's month side: the benchmark's calendar of 8,000 entries (700
    in July) imported into a board whose TODAY.JUL is 2, 60 or 200 MB. Each
    run copies the month file into a board made anew, since the import
    changes it; the copy alone is a row of its own, to set beside it."""
    calendar = os.path.join(folder, make_inputs.IMPORT_CALENDAR_NAME)
    board = os.path.join(tools.scratch, "month-side-board")
    script = ('rm -rf "$1" && mkdir "$1" && cp "$2" "$1/TODAY.JUL" && '
              'if [ -n "$3" ]; then exec "$3" --into "$1" "$4"; fi')
    rows = []
    for size in sizes:
        month = os.path.join(folder, make_inputs.import_month_name(size))
        megabytes = size // 1_000_000
        rows.append(Row(f"tqimport, {megabytes} MB month", [tools.sh, "-c", script, "sh", board, month,
                                                             tools.tqimport, calendar], folder, size,
                        ours=megabytes == 2))
        rows.append(Row(f"  its copy alone", [tools.sh, "-c", script, "sh", board, month, "", ""], folder, size))
    return "month side", rows


# ---------------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build", help="the build's folder, with tqtoday in it")
    parser.add_argument("--runs", type=int, default=21, help="timed runs of each small command")
    parser.add_argument("--large-runs", type=int, default=5, help="timed runs of each large command")
    parser.add_argument("--no-large", action="store_true", help="leave out the 1 GB input")
    parser.add_argument("--no-month-side", action="store_true", help="leave out tqimport's month side")
    parser.add_argument("--no-callgrind", action="store_true", help="leave out the instruction counts")
    parser.add_argument("--top", type=int, default=8, help="functions shown per callgrind profile")
    parser.add_argument("--against", metavar="BUILD_DIR",
                        help="another build's folder: its tqtoday runs /U on the realistic and the large board "
                             "in turn with this one's, and the two wall times are compared")
    parser.add_argument("--against-runs", type=int, default=400,
                        help="pairs of runs of the two builds on the realistic board (4 x --large-runs on the large)")
    args = parser.parse_args()

    build_dir = os.path.abspath(args.build_dir)
    scratch = make_inputs.scratch_dir(build_dir)
    tools = prepare_tools(build_dir, scratch)
    if args.against is not None:
        tools.against = os.path.join(os.path.abspath(args.against), "tqtoday")
        if not os.access(tools.against, os.X_OK):
            fail(f"{tools.against} is missing: build that tree first")

    realistic = os.path.join(scratch, "realistic")
    large = os.path.join(scratch, "large")
    ten = os.path.join(scratch, "ten")
    make_inputs.make_realistic(realistic)
    have_large = not args.no_large and make_inputs.make_large(large)
    short = os.path.join(scratch, "short")
    have_short = not args.no_large and make_inputs.make_short(short)

    print(f"bench: {tools.program} ({build_type(build_dir)}), date {DATE} via {tools.faketime}")
    print(f"bench: inputs in {scratch}" + (" (the large one is kept for the next run)" if have_large else ""))
    print()

    scenarios = [scenario_rows(tools, "realistic", realistic, True, True)]
    runs_of = {"realistic": args.runs}
    measure_rows(tools, scenarios[0][1], args.runs)
    if have_large:
        for name, users in (("large events", False), ("large board", True)):
            scenario = scenario_rows(tools, name, large, users, False, companions=not users)
            if not users:
                scenario[1].extend(limit_rows(tools, large))
            measure_rows(tools, scenario[1], args.large_runs)
            scenarios.append(scenario)
            runs_of[name] = args.large_runs
    if have_short:
        scenario = short_scenario(tools, short)
        measure_rows(tools, scenario[1], args.large_runs)
        scenarios.append(scenario)
        runs_of[scenario[0]] = args.large_runs
    if not args.no_month_side:
        sizes = make_inputs.make_import(os.path.join(scratch, "import"))
        scenario = month_side_rows(tools, os.path.join(scratch, "import"), sizes)
        measure_rows(tools, scenario[1], args.large_runs)
        scenarios.append(scenario)
        runs_of[scenario[0]] = args.large_runs
    against = {}
    if tools.against is not None:
        against["realistic"] = measure_against(tools, realistic, args.against_runs)
        if have_large:
            against["large board"] = measure_against(tools, large, args.large_runs * 4)
    report.print_table(scenarios, runs_of)
    report.print_targets(dict(scenarios))
    report.print_limit_targets(dict(scenarios), tools.rg is not None)
    report.print_month_side(dict(scenarios))
    if tools.against is not None:
        report.print_against(against, tools.against)

    if args.no_callgrind:
        return
    print()
    if tools.valgrind is None:
        print("Instruction counts: valgrind not found (Debian's package valgrind); left out.")
        return
    make_inputs.make_ten(ten)
    print("Instruction counts, as information (valgrind --tool=callgrind; whole run, start-up included),"
          " and the\nfunctions that execute them (self cost):")
    with_users = callgrind.profile(tools, "realistic board /U", tqtoday_command(tools, True), realistic,
                                   file_size(realistic, "TODAY.JUL") + file_size(realistic, "TQUSERS.DAT"),
                                   args.top)
    callgrind.per_record(tools, "user file", with_users, tqtoday_command(tools, False), realistic,
                         file_size(realistic, "TQUSERS.DAT") // make_inputs.RECORD_SIZE)
    callgrind.profile(tools, "10 MB events file", tqtoday_command(tools, False), ten,
                      file_size(ten, "TODAY.JUL"), args.top)


if __name__ == "__main__":
    main()

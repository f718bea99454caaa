#!/usr/bin/python3
"""The benchmark behind `make bench`.

Generates its inputs under BUILD_DIR/bench/ (never in the source tree), runs
the real program, BUILD_DIR/tqtoday, on them several times (the date fixed at
2024-07-04 through libfaketime, no terminal), and prints one table: the
median wall time, the input throughput, the peak resident memory and the CPU
time of each command, next to `cat` and `grep -c` of today's key on the same
files and a process that does nothing, all measured in the same run. Then
the instruction counts that valgrind's callgrind reports, per input byte,
with the functions where they go.

It measures and prints; it never fails on a figure. It stops with a message
only when something it needs is missing or a run of tqtoday goes wrong.

Inputs:
  realistic   TODAY.JAN .. TODAY.DEC of about 3,000 lines each, a user file
              of 10,000 records; the run reads TODAY.JUL and TQUSERS.DAT.
  large       TODAY.JUL of about 1 GB and a user file of 1,000,000 records
              (315 MB). Kept between runs and made again only when missing or
              when the generator changes; `rm -rf BUILD_DIR/bench` frees it.
  ten         TODAY.JUL of about 10 MB, for callgrind only.
"""

import argparse
import glob
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Changing what the generator writes: raise this, and kept inputs are made anew.
GENERATOR_VERSION = 2

FAKETIME = "@2024-07-04 12:00:00"
MONTH = 7
TODAY_KEY = "0704"
MONTH_NAMES = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
DAYS_IN_MONTH = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]

RECORD_SIZE = 315
NAME_OFFSET = 0
BIRTH_DATE_OFFSET = 105

REALISTIC_LINES_PER_MONTH = 3000
REALISTIC_USERS = 10_000
LARGE_EVENTS_BYTES = 1_000_000_000
LARGE_USERS = 1_000_000
TEN_EVENTS_BYTES = 10_000_000
LARGE_POOL_BYTES = 8_000_000  # distinct lines, repeated to make the large file
DISK_MARGIN = 512 * 1024 * 1024

TQTODAY_ARGS = ["/O", "WELCOME2", "/S", "Bench", "Board", "BBS"]

WORDS = (
    "the of and first city board new river king battle treaty signed opens "
    "founded born writer painter ship railway bridge council harbour storm "
    "museum library festival election captain mayor school observatory fair "
    "declaration independence company telegraph line canal market theatre "
    "expedition reaches north south island valley mountain records annual "
    "meeting club members sysop caller modem night message echo door game"
).split()
FIRST_NAMES = ("Ada Bram Cora Dirk Edda Finn Greta Hal Ines Jory Kai Lena Milo Nora Otto "
               "Pia Quin Rhea Sven Tove Ulf Vera Wim Xena Yael Zeno").split()
LAST_NAMES = ("Arden Brask Corwin Dale Eskin Falk Garrow Holm Ivers Jansen Kestrel Lund "
              "Marsh Norr Orton Pike Quarry Rook Stead Thorne Umber Vale Wren Yarrow").split()
CITIES = ("Tarnwick Elmford Brackley Hollin Osterby Redmarsh Saltcombe Wyvern Ashby "
          "Kelloe Morden Pellow").split()


# ---------------------------------------------------------------- generation

def text_of_length(rng, length):
    words = []
    size = 0
    while size < length:
        word = rng.choice(WORDS)
        words.append(word)
        size += len(word) + 1
    return " ".join(words)[:length].rstrip()


def day_lines(rng, month, day, count):
    """The lines of one day, as an operator writes them: S and B lines with
    their continuations, reminders, now and then a comment or a blank line."""
    key = f"{month:02d}{day:02d}"
    lines = []
    while len(lines) < count:
        roll = rng.random()
        if roll < 0.04:
            lines.append("; " + text_of_length(rng, rng.randint(10, 60)))
        elif roll < 0.05:
            lines.append("")
        elif roll < 0.75:
            kind = "S" if roll < 0.55 else "B"
            year = rng.randint(1066, 1999)
            lines.append(f"{kind}{key}{year} " + text_of_length(rng, rng.randint(25, 68)))
            if rng.random() < 0.15:
                lines.append(f"{kind}{key}    C" + text_of_length(rng, rng.randint(20, 60)))
        else:
            flag = rng.choice(" " * 6 + "1234567C")
            lines.append(f"R{key}    {flag}" + text_of_length(rng, rng.randint(20, 68)))
    return lines


def month_text(rng, month, lines_wanted):
    days = DAYS_IN_MONTH[month - 1]
    per_day = max(1, lines_wanted // days)
    lines = [f"; TODAY.{MONTH_NAMES[month - 1]} - events of the benchmark board"]
    for day in range(1, days + 1):
        lines.extend(day_lines(rng, month, day, per_day))
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def user_record(rng):
    record = bytearray(RECORD_SIZE)

    def put(offset, text, capacity):
        data = text.encode("ascii")[:capacity]
        record[offset] = len(data)
        record[offset + 1:offset + 1 + len(data)] = data

    put(NAME_OFFSET, f"{rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)}", 35)
    put(36, rng.choice(CITIES), 30)
    put(67, f"{rng.randint(200, 999)}-{rng.randint(100, 999)}-{rng.randint(1000, 9999)}", 12)
    month = rng.randint(1, 12)
    day = rng.randint(1, DAYS_IN_MONTH[month - 1])
    put(BIRTH_DATE_OFFSET, f"{month:02d}/{day:02d}/{rng.randint(30, 99):02d}", 8)
    record[120:124] = rng.getrandbits(32).to_bytes(4, "little")  # the board's counters
    return bytes(record)


def write_user_file(path, count, seed):
    rng = random.Random(seed)
    with open(path, "wb") as out:
        chunk = []
        for n in range(count):
            chunk.append(user_record(rng))
            if len(chunk) == 10_000 or n == count - 1:
                out.write(b"".join(chunk))
                chunk = []


def write_repeated_events(path, target_bytes, seed):
    """A July file of at least target_bytes: a pool of distinct lines, written
    over and over."""
    rng = random.Random(seed)
    lines_wanted = LARGE_POOL_BYTES // 60
    pool = month_text(rng, MONTH, lines_wanted)
    with open(path, "wb") as out:
        written = 0
        while target_bytes - written >= len(pool):
            out.write(pool)
            written += len(pool)
        # The rest, ending on a whole line.
        out.write(pool[:pool.rfind(b"\r\n", 0, target_bytes - written) + 2])


def stamp_matches(folder, params):
    try:
        with open(os.path.join(folder, "STAMP.json")) as f:
            return json.load(f) == params
    except (OSError, ValueError):
        return False


def write_stamp(folder, params):
    with open(os.path.join(folder, "STAMP.json"), "w") as f:
        json.dump(params, f)


def make_realistic(folder):
    params = {"version": GENERATOR_VERSION, "lines": REALISTIC_LINES_PER_MONTH, "users": REALISTIC_USERS}
    if stamp_matches(folder, params):
        return
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1904)
    for month in range(1, 13):
        with open(os.path.join(folder, f"TODAY.{MONTH_NAMES[month - 1]}"), "wb") as f:
            # A DOS editor's Ctrl-Z at the end.
            f.write(month_text(rng, month, REALISTIC_LINES_PER_MONTH) + b"\x1a")
    write_user_file(os.path.join(folder, "TQUSERS.DAT"), REALISTIC_USERS, 2024)
    write_stamp(folder, params)


def make_ten(folder):
    params = {"version": GENERATOR_VERSION, "bytes": TEN_EVENTS_BYTES}
    if stamp_matches(folder, params):
        return
    os.makedirs(folder, exist_ok=True)
    write_repeated_events(os.path.join(folder, "TODAY.JUL"), TEN_EVENTS_BYTES, 1776)
    write_stamp(folder, params)


def large_bytes_needed():
    return LARGE_EVENTS_BYTES + LARGE_USERS * RECORD_SIZE


def make_large(folder):
    params = {"version": GENERATOR_VERSION, "bytes": LARGE_EVENTS_BYTES, "users": LARGE_USERS}
    if stamp_matches(folder, params):
        return True
    os.makedirs(folder, exist_ok=True)
    for name in ("TODAY.JUL", "TQUSERS.DAT", "STAMP.json"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    free = shutil.disk_usage(folder).free
    needed = large_bytes_needed() + DISK_MARGIN
    if free < needed:
        print(f"bench: only {free / 1e9:.2f} GB free under {folder}; the large input needs "
              f"{needed / 1e9:.2f} GB: the large rows are left out.")
        return False
    print(f"bench: generating the large input ({large_bytes_needed() / 1e9:.2f} GB, "
          f"{free / 1e9:.1f} GB free) in {folder} ...", flush=True)
    write_repeated_events(os.path.join(folder, "TODAY.JUL"), LARGE_EVENTS_BYTES, 1776)
    write_user_file(os.path.join(folder, "TQUSERS.DAT"), LARGE_USERS, 2025)
    write_stamp(folder, params)
    return True


# ----------------------------------------------------------------- measuring

class Tools:
    def __init__(self, build_dir, scratch):
        self.build_dir = build_dir
        self.scratch = scratch
        self.program = os.path.join(build_dir, "tqtoday")
        self.faketime = None
        self.measure = os.path.join(scratch, "measure")
        self.valgrind = shutil.which("valgrind")
        self.annotate = shutil.which("callgrind_annotate")
        self.cat = shutil.which("cat")
        self.grep = shutil.which("grep")
        self.true = shutil.which("true")

    def environment(self):
        return [f"LD_PRELOAD={self.faketime}", f"FAKETIME={FAKETIME}"]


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
    if not os.access(tools.program, os.X_OK):
        fail(f"{tools.program} is missing: `make bench` builds it first")
    kind = build_type(build_dir)
    if kind not in ("Release", "RelWithDebInfo"):
        fail(f"{build_dir} is configured as {kind or 'nothing'}; the benchmark wants an "
             f"optimised build: configure it with -DCMAKE_BUILD_TYPE=RelWithDebInfo (or Release), "
             f"or use another BUILD_DIR")
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    if not found:
        fail("libfaketime.so.1 not found under /usr/lib/*/faketime/: install Debian's package libfaketime")
    tools.faketime = found[0]
    for name in ("cat", "grep", "true"):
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


def scenario_rows(tools, name, folder, users, with_startup):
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
    if with_startup:
        rows.append(Row("true (does nothing)", [tools.true], folder, 0))
        rows.append(Row("tqtoday, no parameters", [tools.program], folder, 0))
    return name, rows


def print_table(scenarios, runs_of):
    header = (f"{'input':<18}{'command':<24}{'input MB':>10}{'wall ms':>10}{'MB/s':>9}"
              f"{'peak RSS MB':>13}{'user ms':>9}{'sys ms':>8}{'tqtoday/this':>14}")
    print(header)
    print("-" * len(header))
    for name, rows in scenarios:
        ours = rows[0]
        first = True
        for row in rows:
            wall = row.median("wall")
            rate = f"{row.input_bytes / 1e6 / wall:9.0f}" if row.input_bytes else f"{'-':>9}"
            size = f"{row.input_bytes / 1e6:10.2f}" if row.input_bytes else f"{'-':>10}"
            ratio = f"{'':>14}" if row.ours and row is ours else f"{ours.median('wall') / wall:13.2f}x"
            label = f"{name} ({runs_of[name]})" if first else ""
            print(f"{label:<18}{row.label:<24}{size}{wall * 1e3:10.2f}{rate}"
                  f"{row.peak_rss() / 1048576:13.2f}{row.median('user') * 1e3:9.1f}"
                  f"{row.median('sys') * 1e3:8.1f}{ratio}")
            first = False
    print("wall, user and sys: medians of the timed runs (their number after the input's name); user and sys as the")
    print("  kernel counts them, in whole ticks on some hosts; peak RSS: the largest of the runs; tqtoday/this: tqtoday's")
    print("  median wall time divided by this command's. Every command runs with the same preloaded libfaketime, in a")
    print("  new session, standard input and output on /dev/null, its files in the page cache.")


def verdict(reached):
    return "reached" if reached else "NOT reached"


def print_targets(found):
    print()
    print("Targets (benchmark figures, not tests):")
    if "realistic" in found:
        rows = dict((r.label, r) for r in found["realistic"])
        ours = found["realistic"][0].median("wall")
        nothing = rows["true (does nothing)"].median("wall")
        ratio = ours / nothing
        print(f"  realistic board within 1.5x the wall time of a process that does nothing: "
              f"{ours * 1e3:.2f} ms / {nothing * 1e3:.2f} ms = {ratio:.2f}x  {verdict(ratio <= 1.5)}")
    if "large events" in found:
        rows = found["large events"]
        ours = rows[0].input_bytes / rows[0].median("wall")
        grep = next(r for r in rows if r.label.startswith("grep"))
        theirs = grep.input_bytes / grep.median("wall")
        share = ours / theirs
        print(f"  large events file at no less than half the throughput of grep -c: "
              f"{ours / 1e6:.0f} MB/s / {theirs / 1e6:.0f} MB/s = {share:.2f}  {verdict(share >= 0.5)}")
    if "realistic" in found and "large board" in found:
        small = found["realistic"][0].peak_rss()
        large = found["large board"][0].peak_rss()
        gap = abs(large - small) / 1048576
        print(f"  peak RSS the same (within 1 MB) for the realistic and the large board: "
              f"{small / 1048576:.2f} MB and {large / 1048576:.2f} MB, {gap:.2f} MB apart  "
              f"{verdict(gap <= 1.0)}")


# ----------------------------------------------------------------- callgrind

FUNCTION_LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*([\d.]+)%\)\s+(.*)$")


def callgrind(tools, label, folder, users, input_bytes, top):
    out = os.path.join(tools.scratch, "callgrind." + re.sub(r"[^A-Za-z0-9]+", "-", label).strip("-") + ".out")
    env = dict(os.environ)
    env.update(s.split("=", 1) for s in tools.environment())
    command = [tools.valgrind, "--tool=callgrind", f"--callgrind-out-file={out}"]
    command += tqtoday_command(tools, users)
    subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, check=True)
    total = None
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
    if total is None:
        fail(f"no instruction total in {out}")
    print(f"  {label}: {total:,} instructions for {input_bytes:,} input bytes = "
          f"{total / input_bytes:.2f} instructions per byte")
    if tools.annotate is None:
        return
    # Self cost per function, summed over the source files that its inlined
    # code comes from.
    listing = subprocess.run([tools.annotate, "--inclusive=no", "--auto=no", "--threshold=100", out],
                             capture_output=True, text=True)
    costs = {}
    objects = {}
    in_table = False
    for line in listing.stdout.splitlines():
        if line.rstrip().endswith("file:function"):
            in_table = True
            continue
        match = FUNCTION_LINE.match(line)
        if not in_table or not match or "=>" in line:
            continue
        name = match.group(3)
        obj = re.search(r"\[([^\]]*)\]\s*$", name)
        name = re.sub(r"\s*\[[^\]]*\]\s*$", "", name)           # the object file
        name = name.split(":", 1)[1] if ":" in name else name       # the source file
        name = re.sub(r"\s*\[clone [^\]]*\]", "", name)             # a compiler's clone
        name = re.sub(r"\(.*\)", "()", name)                          # the parameter list
        costs[name] = costs.get(name, 0) + int(match.group(1).replace(",", ""))
        if obj and not obj.group(1).startswith("clone "):
            objects[name] = obj.group(1)
    layers = {}
    for name, cost in costs.items():
        kind = layer_of(name, objects.get(name, ""))
        layers[kind] = layers.get(kind, 0) + cost
    print("      by layer: " + ", ".join(f"{kind} {100 * cost / total:.0f}%"
                                        for kind, cost in sorted(layers.items(), key=lambda item: -item[1])
                                        if cost >= total / 200))
    for name, cost in sorted(costs.items(), key=lambda item: -item[1])[:top]:
        print(f"      {100 * cost / total:5.1f}%  {cost / input_bytes:6.2f}/byte  {name[:80]}")


LAYERS = ("app", "display", "sources", "sharedfile", "runtime", "core", "platform")


def layer_of(name, obj):
    """Which part of the run a function belongs to: a layer of the program by
    its namespace, else the library it lives in."""
    for layer in LAYERS:
        if name.startswith(layer + "::"):
            return layer
    if "ld-linux" in obj:
        return "dynamic loading"
    for library in ("libfaketime", "libstdc++", "libc."):
        if library in obj:
            return library.rstrip(".")
    return "other"


# ---------------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--runs", type=int, default=21, help="timed runs of each small command")
    parser.add_argument("--large-runs", type=int, default=5, help="timed runs of each large command")
    parser.add_argument("--no-large", action="store_true", help="leave out the 1 GB input")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--top", type=int, default=8, help="functions shown per callgrind profile")
    args = parser.parse_args()

    build_dir = os.path.abspath(args.build_dir)
    scratch = os.path.join(build_dir, "bench")
    tools = prepare_tools(build_dir, scratch)

    realistic = os.path.join(scratch, "realistic")
    large = os.path.join(scratch, "large")
    ten = os.path.join(scratch, "ten")
    make_realistic(realistic)
    have_large = not args.no_large and make_large(large)

    print(f"bench: {tools.program} ({build_type(build_dir)}), date {FAKETIME[1:]} via {tools.faketime}")
    print(f"bench: inputs in {scratch}" + (" (the large one is kept for the next run)" if have_large else ""))
    print()

    scenarios = [scenario_rows(tools, "realistic", realistic, True, True)]
    runs_of = {"realistic": args.runs}
    measure_rows(tools, scenarios[0][1], args.runs)
    if have_large:
        for name, users in (("large events", False), ("large board", True)):
            scenario = scenario_rows(tools, name, large, users, False)
            measure_rows(tools, scenario[1], args.large_runs)
            scenarios.append(scenario)
            runs_of[name] = args.large_runs
    print_table(scenarios, runs_of)
    print_targets(dict(scenarios))

    if args.no_callgrind:
        return
    print()
    if tools.valgrind is None:
        print("Instruction counts: valgrind not found (Debian's package valgrind); left out.")
        return
    make_ten(ten)
    print("Instruction counts (valgrind --tool=callgrind; whole run, start-up included), and the"
          " functions\nthat execute them (self cost):")
    callgrind(tools, "realistic board /U", realistic, True,
              file_size(realistic, "TODAY.JUL") + file_size(realistic, "TQUSERS.DAT"), args.top)
    callgrind(tools, "10 MB events file", ten, False, file_size(ten, "TODAY.JUL"), args.top)


if __name__ == "__main__":
    main()

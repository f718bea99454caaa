#!/usr/bin/python3
"""The benchmark's inputs, generated under BUILD_DIR/bench/ (never in the
source tree). `make bench` makes them through run_bench.py; run this script
to make them without timing anything:

  /usr/bin/python3 bench/make_inputs.py [--build-dir build] [--no-large] [--ten]

  realistic   BUILD_DIR/bench/realistic: TODAY.JAN .. TODAY.DEC of about
              3,000 lines each, a user file of 10,000 records, and
              calendar.bench, a Unix calendar file for tqimport to import.
  large       BUILD_DIR/bench/large: TODAY.JUL of about 1 GB and a user file
              of 1,000,000 records (315 MB), when the disk has room for it.
  short       BUILD_DIR/bench/short: TODAY.JUL of about 1 GB of lines of 20
              to 60 characters, when the disk has room for it.
  ten         BUILD_DIR/bench/ten: TODAY.JUL of about 10 MB, for callgrind.
  import      BUILD_DIR/bench/import: TODAY.JUL of 2 MB and 60 MB (and of
              200 MB when the disk has room for it), and import.cal, a
              calendar of 8,000 entries of which 700 fall in July, for
              tqimport's month side.

Each folder holds a stamp of what made it; a folder whose stamp matches is
kept as it is, any other is made anew. `rm -rf BUILD_DIR/bench` frees it all.
"""

import argparse
import json
import os
import random
import shutil

# Changing what the generator writes: raise this, and kept inputs are made anew.
GENERATOR_VERSION = 3

MONTH = 7  # the month of the benchmark's date, 2024-07-04
MONTH_NAMES = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
DAYS_IN_MONTH = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]

RECORD_SIZE = 315
NAME_OFFSET = 0
BIRTH_DATE_OFFSET = 105

REALISTIC_LINES_PER_MONTH = 3000
REALISTIC_USERS = 10_000
CALENDAR_ENTRIES_PER_DAY = 15  # with their continuations, within a day list's 50 entries
CALENDAR_NAME = "calendar.bench"
LARGE_EVENTS_BYTES = 1_000_000_000
LARGE_USERS = 1_000_000
TEN_EVENTS_BYTES = 10_000_000
LARGE_POOL_BYTES = 8_000_000  # distinct lines, repeated to make the large file
DISK_MARGIN = 512 * 1024 * 1024
IMPORT_MONTH_SIZES = (2_000_000, 60_000_000)
IMPORT_LARGE_MONTH_SIZE = 200_000_000
IMPORT_ENTRIES = 8000
IMPORT_JULY_ENTRIES = 700
IMPORT_CALENDAR_NAME = "import.cal"
IMPORT_PRESENT = 200  # of the July entries, already in the month file
IMPORT_LINES_PER_JULY_DAY = 5
IMPORT_POOL_LINES = 60_000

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


def calendar_text(rng):
    """A calendar file as a Unix user keeps one: MM/DD, a tab, the text; now
    and then a continuation line that begins with a tab."""
    lines = ["/* The benchmark's calendar */"]
    for month in range(1, 13):
        for day in range(1, DAYS_IN_MONTH[month - 1] + 1):
            for _ in range(CALENDAR_ENTRIES_PER_DAY):
                lines.append(f"{month:02d}/{day:02d}\t" + text_of_length(rng, rng.randint(20, 70)))
                if rng.random() < 0.1:
                    lines.append("\t" + text_of_length(rng, rng.randint(10, 50)))
    return "".join(line + "\n" for line in lines).encode("ascii")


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
    write_pool_over_and_over(path, month_text(rng, MONTH, lines_wanted), target_bytes)


def write_pool_over_and_over(path, pool, target_bytes):
    """The pool's lines written over and over, then the rest up to
    target_bytes, ending on a whole line."""
    with open(path, "wb") as out:
        written = 0
        while target_bytes - written >= len(pool):
            out.write(pool)
            written += len(pool)
        out.write(pool[:pool.rfind(b"\r\n", 0, target_bytes - written) + 2])


def disk_has_room(folder, needed, what, left_out):
    """Whether the disk under `folder` has `needed` bytes free; when not, says
    so, naming `what` needs them and what is `left_out`."""
    free = shutil.disk_usage(folder).free
    if free < needed:
        print(f"bench: only {free / 1e9:.2f} GB free under {folder}; {what} "
              f"{needed / 1e9:.2f} GB: {left_out}.")
        return False
    return True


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
    with open(os.path.join(folder, CALENDAR_NAME), "wb") as f:
        f.write(calendar_text(random.Random(1582)))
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
    if not disk_has_room(folder, large_bytes_needed() + DISK_MARGIN, "the large input needs",
                         "the large rows are left out"):
        return False
    free = shutil.disk_usage(folder).free
    print(f"bench: generating the large input ({large_bytes_needed() / 1e9:.2f} GB, "
          f"{free / 1e9:.1f} GB free) in {folder} ...", flush=True)
    write_repeated_events(os.path.join(folder, "TODAY.JUL"), LARGE_EVENTS_BYTES, 1776)
    write_user_file(os.path.join(folder, "TQUSERS.DAT"), LARGE_USERS, 2025)
    write_stamp(folder, params)
    return True



# The short-line events file: lines of 20 to 60 characters, for the reader's
# cost per line. Its own generator; the others stay as they are.
SHORT_EVENTS_BYTES = 1_000_000_000
SHORT_LINE_MIN = 20
SHORT_LINE_MAX = 60
SHORT_VERSION = 1


def short_month_text(rng, lines_wanted):
    """A July file's lines of SHORT_LINE_MIN to SHORT_LINE_MAX characters:
    S, B and R lines of every day, now and then a comment."""
    days = DAYS_IN_MONTH[MONTH - 1]
    per_day = max(1, lines_wanted // days)
    lines = []
    for day in range(1, days + 1):
        key = f"{MONTH:02d}{day:02d}"
        for _ in range(per_day):
            length = rng.randint(SHORT_LINE_MIN, SHORT_LINE_MAX)
            roll = rng.random()
            if roll < 0.03:
                head = "; "
            elif roll < 0.75:
                head = f"{'S' if roll < 0.55 else 'B'}{key}{rng.randint(1066, 1999)} "
            else:
                head = f"R{key}    {rng.choice(' ' * 6 + '1234567')}"
            lines.append(head + text_of_length(rng, length - len(head)).ljust(length - len(head), "x"))
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def write_short_events(path, target_bytes, seed):
    """A pool of distinct short lines, written over and over to target_bytes."""
    rng = random.Random(seed)
    write_pool_over_and_over(path, short_month_text(rng, LARGE_POOL_BYTES // 42), target_bytes)


def make_short(folder):
    """BUILD_DIR/bench/short: a TODAY.JUL of about 1 GB of short lines, when
    the disk has room for it (checked first, as for the large board). True
    when it is there."""
    params = {"version": SHORT_VERSION, "bytes": SHORT_EVENTS_BYTES,
              "lines": [SHORT_LINE_MIN, SHORT_LINE_MAX]}
    if stamp_matches(folder, params):
        return True
    os.makedirs(folder, exist_ok=True)
    for name in ("TODAY.JUL", "STAMP.json"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    if not disk_has_room(folder, SHORT_EVENTS_BYTES + DISK_MARGIN, "the short-line input needs",
                         "its rows are left out"):
        return False
    free = shutil.disk_usage(folder).free
    print(f"bench: generating the short-line input ({SHORT_EVENTS_BYTES / 1e9:.2f} GB, "
          f"{free / 1e9:.1f} GB free) in {folder} ...", flush=True)
    write_short_events(os.path.join(folder, "TODAY.JUL"), SHORT_EVENTS_BYTES, 1848)
    write_stamp(folder, params)
    return True


def import_calendar_entries(rng):
    """IMPORT_ENTRIES entries (month, day, text), IMPORT_JULY_ENTRIES of them
    in July, the rest spread over the other months."""
    others = [m for m in range(1, 13) if m != MONTH]
    entries = []
    for n in range(IMPORT_ENTRIES):
        month = MONTH if n < IMPORT_JULY_ENTRIES else others[n % len(others)]
        day = rng.randint(1, DAYS_IN_MONTH[month - 1])
        entries.append((month, day, text_of_length(rng, rng.randint(20, 70)) + f" {n}"))
    return entries


def import_calendar_text(entries):
    lines = ["/* The benchmark's calendar for the month side */"]
    lines += [f"{month:02d}/{day:02d}\t{text}" for month, day, text in entries]
    return "".join(line + "\n" for line in lines).encode("ascii")


def import_month_text(rng, entries, size):
    """A large TODAY.JUL that leaves room in its days: IMPORT_PRESENT of the
    calendar's July entries and a few lines of each July day, then, up to
    `size`, comments and lines of other months' days, as a file that keeps a
    year in one place would hold them."""
    july = [e for e in entries if e[0] == MONTH][:IMPORT_PRESENT]
    lines = [f"; TODAY.JUL - the month side's benchmark board"]
    lines += [f"S{month:02d}{day:02d}{text}" for month, day, text in july]
    for day in range(1, DAYS_IN_MONTH[MONTH - 1] + 1):
        lines += [f"S07{day:02d}{rng.randint(1066, 1999)} " + text_of_length(rng, rng.randint(25, 68))
                  for _ in range(IMPORT_LINES_PER_JULY_DAY)]
    head = "".join(line + "\r\n" for line in lines).encode("ascii")
    pool = []
    for _ in range(IMPORT_POOL_LINES):
        if rng.random() < 0.3:
            pool.append("; " + text_of_length(rng, rng.randint(10, 60)))
        else:
            month = rng.choice([m for m in range(1, 13) if m != MONTH])
            day = rng.randint(1, DAYS_IN_MONTH[month - 1])
            pool.append(f"{rng.choice('SBR')}{month:02d}{day:02d}     " + text_of_length(rng, rng.randint(25, 68)))
    filler = "".join(line + "\r\n" for line in pool).encode("ascii")
    out = bytearray(head)
    while size - len(out) >= len(filler):
        out += filler
    out += filler[:filler.rfind(b"\r\n", 0, size - len(out)) + 2]
    return bytes(out)


def import_month_name(size):
    return f"TODAY.JUL.{size // 1_000_000}MB"


def make_import(folder):
    """The month side's inputs; returns the sizes of the month files made.
    The 200 MB one is made only when the disk has room for it and the board
    copy each run makes of it."""
    params = {"version": GENERATOR_VERSION, "sizes": list(IMPORT_MONTH_SIZES), "entries": IMPORT_ENTRIES,
              "present": IMPORT_PRESENT, "large": IMPORT_LARGE_MONTH_SIZE}
    entries = import_calendar_entries(random.Random(1815))
    os.makedirs(folder, exist_ok=True)
    large = os.path.join(folder, import_month_name(IMPORT_LARGE_MONTH_SIZE))
    if not stamp_matches(folder, params):
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        for size in IMPORT_MONTH_SIZES:
            with open(os.path.join(folder, import_month_name(size)), "wb") as f:
                f.write(import_month_text(random.Random(1789), entries, size))
        with open(os.path.join(folder, IMPORT_CALENDAR_NAME), "wb") as f:
            f.write(import_calendar_text(entries))
        write_stamp(folder, params)
    sizes = list(IMPORT_MONTH_SIZES)
    if os.path.exists(large):
        return sizes + [IMPORT_LARGE_MONTH_SIZE]
    if not disk_has_room(folder, 2 * IMPORT_LARGE_MONTH_SIZE + DISK_MARGIN,
                         "the 200 MB month file and its copy need", "its row is left out"):
        return sizes
    with open(large + ".part", "wb") as f:
        f.write(import_month_text(random.Random(1789), entries, IMPORT_LARGE_MONTH_SIZE))
    os.rename(large + ".part", large)
    return sizes + [IMPORT_LARGE_MONTH_SIZE]


def scratch_dir(build_dir):
    """Where the benchmark keeps its inputs and its helper."""
    return os.path.join(os.path.abspath(build_dir), "bench")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--no-large", action="store_true", help="leave out the 1 GB input")
    parser.add_argument("--ten", action="store_true", help="make the 10 MB input for callgrind too")
    args = parser.parse_args()

    scratch = scratch_dir(args.build_dir)
    make_realistic(os.path.join(scratch, "realistic"))
    if not args.no_large:
        make_large(os.path.join(scratch, "large"))
        make_short(os.path.join(scratch, "short"))
    if args.ten:
        make_ten(os.path.join(scratch, "ten"))
    make_import(os.path.join(scratch, "import"))
    print(f"bench: inputs in {scratch}")


if __name__ == "__main__":
    main()

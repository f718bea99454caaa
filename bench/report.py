"""The benchmark's report: the table of the measured rows and the figures
set against the targets."""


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


# The wall-time targets: the realistic board's run with /U against cat of
# its two files, and the large events file's throughput against grep -c's.
REALISTIC_TARGET = 1.1
EVENTS_TARGET = 2.0


def verdict(reached):
    return "reached" if reached else "NOT reached"


def print_targets(found):
    print()
    print("Targets (benchmark figures, not tests):")
    if "realistic" in found:
        rows = dict((r.label, r) for r in found["realistic"])
        ours = found["realistic"][0].median("wall")
        cat = rows["cat >/dev/null"].median("wall")
        nothing = rows["true (does nothing)"].median("wall")
        ratio = ours / cat
        print(f"  realistic board with /U within {REALISTIC_TARGET}x the wall time of cat of its input: "
              f"{ours * 1e3:.2f} ms / {cat * 1e3:.2f} ms = {ratio:.2f}x  {verdict(ratio <= REALISTIC_TARGET)}")
        print(f"      beside a process that does nothing: {ours * 1e3:.2f} ms / {nothing * 1e3:.2f} ms = "
              f"{ours / nothing:.2f}x (cat: {cat / nothing:.2f}x)")
    if "large events" in found:
        rows = dict((r.label, r) for r in found["large events"])
        first = found["large events"][0]
        ours = first.input_bytes / first.median("wall")
        grep = next(r for r in found["large events"] if r.label.startswith("grep"))
        theirs = grep.input_bytes / grep.median("wall")
        cat = rows["cat >/dev/null"]
        floor = cat.input_bytes / cat.median("wall")
        share = ours / theirs
        print(f"  large events file at no less than {EVENTS_TARGET}x the throughput of grep -c: "
              f"{ours / 1e6:.0f} MB/s / {theirs / 1e6:.0f} MB/s = {share:.2f}x  {verdict(share >= EVENTS_TARGET)}")
        print(f"      beside cat of the file: {ours / 1e6:.0f} MB/s / {floor / 1e6:.0f} MB/s = {ours / floor:.2f}x")
    for name, rows in found.items():
        by_label = dict((r.label, r) for r in rows)
        if "tqcheck TODAY.JUL" not in by_label or "tqtoday" not in by_label:
            continue
        check = by_label["tqcheck TODAY.JUL"].median("wall")
        today = by_label["tqtoday"].median("wall")
        ratio = check / today
        print(f"  {name}: tqcheck on TODAY.JUL within 2x tqtoday's wall time on it: "
              f"{check * 1e3:.2f} ms / {today * 1e3:.2f} ms = {ratio:.2f}x  {verdict(ratio <= 2.0)}")
    if "realistic" in found and "large events" in found:
        small = next(r for r in found["realistic"] if r.label == "tqcheck TODAY.JUL").peak_rss()
        large = next(r for r in found["large events"] if r.label == "tqcheck TODAY.JUL").peak_rss()
        gap = abs(large - small) / 1048576
        print(f"  tqcheck's peak RSS the same (within 1 MB) on the realistic and the large TODAY.JUL: "
              f"{small / 1048576:.2f} MB and {large / 1048576:.2f} MB, {gap:.2f} MB apart  "
              f"{verdict(gap <= 1.0)}")
    if "realistic" in found and "large board" in found:
        small = found["realistic"][0].peak_rss()
        large = found["large board"][0].peak_rss()
        gap = abs(large - small) / 1048576
        print(f"  peak RSS the same (within 1 MB) for the realistic and the large board: "
              f"{small / 1048576:.2f} MB and {large / 1048576:.2f} MB, {gap:.2f} MB apart  "
              f"{verdict(gap <= 1.0)}")



# The limits of the one reader, on each 1 GB events file: tqtoday at no
# less than twice the throughput of grep -c '^.0704' and within twice the
# time of rg -c '^.0704'; tqcheck within four times the time of wc -l.
GREP_LIMIT = 2.0
RG_LIMIT = 2.0
WC_LIMIT = 4.0


def print_limit_targets(found, have_rg):
    for name in ("large events", "short lines"):
        if name not in found:
            continue
        rows = found[name]
        ours = rows[0].median("wall")
        by_label = dict((r.label, r) for r in rows)
        grep = next(r for r in rows if r.label.startswith("grep -c '^"))
        share = grep.median("wall") / ours
        print(f"  {name}: tqtoday at no less than {GREP_LIMIT}x the throughput of {grep.label}: "
              f"{grep.median('wall') * 1e3:.0f} ms / {ours * 1e3:.0f} ms = {share:.2f}x  "
              f"{verdict(share >= GREP_LIMIT)}")
        rg = next((r for r in rows if r.label.startswith("rg ")), None)
        if rg is not None:
            ratio = ours / rg.median("wall")
            print(f"  {name}: tqtoday within {RG_LIMIT}x the wall time of {rg.label}: "
                  f"{ours * 1e3:.0f} ms / {rg.median('wall') * 1e3:.0f} ms = {ratio:.2f}x  "
                  f"{verdict(ratio <= RG_LIMIT)}")
        elif not have_rg:
            print(f"  {name}: tqtoday against rg -c: ripgrep is not installed (Debian's package ripgrep); left out")
        check = by_label["tqcheck TODAY.JUL"].median("wall")
        wc = by_label["wc -l"].median("wall")
        print(f"  {name}: tqcheck within {WC_LIMIT}x the wall time of wc -l: "
              f"{check * 1e3:.0f} ms / {wc * 1e3:.0f} ms = {check / wc:.2f}x  {verdict(check / wc <= WC_LIMIT)}")


# TQIMPORT's month side: memory flat in the month file's size.
MONTH_SIDE_RSS_GAP_MB = 8.0


def print_month_side(found):
    """The month side's figures: wall time per MB of the month file (the
    copy each run makes taken off) and peak memory, small against large."""
    if "month side" not in found:
        return
    rows = found["month side"]
    imports = [(rows[i], rows[i + 1]) for i in range(0, len(rows), 2)]
    print()
    print("TQIMPORT's month side (8,000 calendar entries, 700 of them in July):")
    for run, copy in imports:
        net = run.median("wall") - copy.median("wall")
        print(f"  {run.label:<26} {net * 1e3:9.2f} ms beyond the copy, "
              f"{net * 1e3 / (run.input_bytes / 1e6):7.3f} ms per MB, peak RSS {run.peak_rss() / 1048576:.2f} MB")
    if len(imports) >= 2:
        (mid, mid_copy), (big, big_copy) = imports[-2], imports[-1]
        extra = (big.median("wall") - big_copy.median("wall")) - (mid.median("wall") - mid_copy.median("wall"))
        megabytes = (big.input_bytes - mid.input_bytes) / 1e6
        print(f"  from {mid.label[10:]} to {big.label[10:]}: {extra * 1e3 / megabytes:.3f} ms per added MB "
              f"(linear when no more than the larger one's own ms per MB)")
    small = imports[0][0].peak_rss()
    large = imports[-1][0].peak_rss()
    gap = (large - small) / 1048576
    print(f"  peak RSS of the largest month file within {MONTH_SIDE_RSS_GAP_MB:.0f} MB of the 2 MB one's: "
          f"{large / 1048576:.2f} MB and {small / 1048576:.2f} MB, {gap:.2f} MB apart  "
          f"{verdict(gap <= MONTH_SIDE_RSS_GAP_MB)}")


# The label of the row that runs another build's tqtoday (--against).
AGAINST_LABEL = "tqtoday, other build"


def print_against(found, other):
    """This build's tqtoday /U beside another build's, on each board where
    both ran in turn: `found` maps the board to the two rows."""
    print()
    print(f"Against {other} (this build's median wall time / the other's, in pairs of both orders):")
    for name, (ours, theirs) in found.items():
        print(f"  {name}: tqtoday /U {ours.median('wall') * 1e3:.2f} ms / {theirs.median('wall') * 1e3:.2f} ms = "
              f"{ours.median('wall') / theirs.median('wall'):.3f}x ({len(ours.samples)} runs each)")

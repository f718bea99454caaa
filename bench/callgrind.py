"""The instruction counts that valgrind's callgrind reports for a run of
tqtoday, per input byte, with the share of each layer and of the busiest
functions (self cost), and per record of the user file. They are given as
information, with no target: they show where a run's work goes."""

import os
import re
import subprocess
import sys

FUNCTION_LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*([\d.]+)%\)\s+(.*)$")


def run(tools, label, command, folder):
    """Runs command (tqtoday and its parameters) in folder under callgrind;
    returns its output file, named after label, and its instruction total."""
    out = os.path.join(tools.scratch, "callgrind." + re.sub(r"[^A-Za-z0-9]+", "-", label).strip("-") + ".out")
    env = dict(os.environ)
    env.update(s.split("=", 1) for s in tools.environment())
    command = [tools.valgrind, "--tool=callgrind", f"--callgrind-out-file={out}"] + command
    subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, check=True)
    return out, instruction_total(out)


def profile(tools, label, command, folder, input_bytes, top):
    """Runs command in folder under callgrind and prints its counts as the
    line labelled label, with the top busiest functions below. Returns the
    instruction total."""
    out, total = run(tools, label, command, folder)
    print(f"  {label}: {total:,} instructions for {input_bytes:,} input bytes = "
          f"{total / input_bytes:.2f} instructions per byte")
    if tools.annotate is not None:
        print_functions(tools, out, total, input_bytes, top)
    return total


def per_record(tools, label, total, command, folder, records):
    """Prints the instructions that each record of the user file takes: those
    of the run with /U (total) less those of command, the same run without
    it, over the number of records."""
    _, without = run(tools, label, command, folder)
    extra = total - without
    print(f"  {label}: ({total:,} - {without:,} without /U) / {records:,} records = "
          f"{extra / records:.1f} instructions per user record")


def print_functions(tools, out, total, input_bytes, top):
    """The shares of the layers and the top busiest functions of callgrind's
    output file out."""
    listing = subprocess.run([tools.annotate, "--inclusive=no", "--auto=no", "--threshold=100", out],
                             capture_output=True, text=True, check=True)
    costs, objects = self_costs(listing.stdout)
    layers = {}
    for name, cost in costs.items():
        kind = layer_of(name, objects.get(name, ""))
        layers[kind] = layers.get(kind, 0) + cost
    print("      by layer: " + ", ".join(f"{kind} {100 * cost / total:.0f}%"
                                        for kind, cost in sorted(layers.items(), key=lambda item: -item[1])
                                        if cost >= total / 200))
    for name, cost in sorted(costs.items(), key=lambda item: -item[1])[:top]:
        print(f"      {100 * cost / total:5.1f}%  {cost / input_bytes:6.2f}/byte  {name[:80]}")


def instruction_total(out):
    """The instruction total of callgrind's output file out."""
    total = None
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
    if total is None:
        sys.exit(f"bench: no instruction total in {out}")
    return total


def self_costs(listing):
    """Self cost per function in callgrind_annotate's listing, summed over
    the source files that its inlined code comes from; and the object file
    of each function, where the listing names it."""
    costs = {}
    objects = {}
    in_table = False
    for line in listing.splitlines():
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
    return costs, objects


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


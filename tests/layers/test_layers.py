"""The layers of src/ as the table below states them, held by the code.

A folder's includes are the first components of the quoted includes of its
files ("runtime/text_file.h" is the runtime layer). Its links are the folders
of the targets that its targets link, read from the build's list of targets
(TQ_LAYER_LINKS: name, type, sources, linked libraries, tab-separated). A
folder may include only what it links; every library links only what its
folder includes. A program may link more: the host services it runs on.

Every folder uses (includes or links) only the layers that MAY_USE gives it,
and no folders use each other round a cycle.
"""
import os
import re
import tempfile
import unittest

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".cpp")
PROGRAM = "EXECUTABLE"

# The layers, bottom to top, each with the layers it may use (the table of
# doc/ARCHITECTURE.md): platform, with the host's libraries, at the bottom;
# then core, runtime, sharedfile, sources, display and app. Beside app stand
# the companion programs: toolkit, tqcheck and tqimport use the layers up to
# sources and never display/ or app/, and nothing below uses them.
MAY_USE = {
    "platform": set(),
    "core": set(),
    "runtime": {"platform", "core"},
    "sharedfile": {"platform", "runtime"},
    "sources": {"platform", "core", "runtime"},
    "display": {"core", "runtime", "sharedfile", "sources"},
    "app": {"platform", "core", "runtime", "sharedfile", "sources", "display"},
    "toolkit": {"platform", "core", "runtime", "sharedfile"},
    "tqcheck": {"platform", "core", "runtime", "sharedfile", "sources", "toolkit"},
    "tqimport": {"platform", "runtime", "sources", "toolkit"},
}


def read_targets(links_file, source_dir):
    """{name: (type, folder, [linked names])}; a target's sources lie in one folder."""
    targets = {}
    with open(links_file, encoding="utf-8") as listing:
        for row in listing:
            name, kind, sources, links = row.rstrip("\n").split("\t")
            folders = set()
            for source in filter(None, sources.split(";")):
                if os.path.isabs(source):
                    source = os.path.relpath(source, source_dir)
                folders.add(source.replace("\\", "/").split("/")[0])
            if len(folders) != 1:
                raise AssertionError(f"{name}: sources in {sorted(folders)}, not in one folder")
            targets[name] = (kind, folders.pop(), list(filter(None, links.split(";"))))
    return targets


def folder_includes(source_dir, folder):
    """The other folders that the files of a folder include."""
    included = set()
    for entry in sorted(os.listdir(os.path.join(source_dir, folder))):
        if entry.endswith(SOURCE_SUFFIXES):
            with open(os.path.join(source_dir, folder, entry), encoding="utf-8") as text:
                included.update(INCLUDE.findall(text.read()))
    included.discard(folder)
    return included


def cycles(uses):
    """The groups of folders that use each other round a cycle, each sorted."""
    def reached(start):
        seen, todo = set(), [start]
        while todo:
            for used in uses.get(todo.pop(), ()):
                if used not in seen:
                    seen.add(used)
                    todo.append(used)
        return seen

    reach = {folder: reached(folder) for folder in uses}
    groups = {tuple(sorted(other for other in uses if other in reach[folder] and folder in reach[other]))
              for folder in uses if folder in reach[folder]}
    return sorted(groups)


def layer_problems(source_dir, targets, may_use):
    """One line for each folder without a library or missing from `may_use`,
    each include of a layer that is not linked, each link of a library to a
    layer not included, each use (include or link) of a layer that `may_use`
    does not give the folder, and each cycle of uses between folders."""
    problems = []
    uses = {}
    folders = sorted(e for e in os.listdir(source_dir) if os.path.isdir(os.path.join(source_dir, e)))
    for folder in folders:
        own = [t for t in targets.values() if t[1] == folder]
        if not any(kind != PROGRAM for kind, _, _ in own):
            problems.append(f"{folder}/: no library")
            continue

        def linked(of_targets):
            return {targets[link][1] for _, _, links in of_targets for link in links if link in targets} - {folder}

        includes = folder_includes(source_dir, folder)
        for layer in sorted(includes - linked(own)):
            problems.append(f"{folder}/ includes {layer}/ but links no library of it")
        for layer in sorted(linked([t for t in own if t[0] != PROGRAM]) - includes):
            problems.append(f"{folder}/ links {layer}/ but includes nothing of it")
        uses[folder] = includes | linked(own)
        if folder not in may_use:
            problems.append(f"{folder}/: not in the table of layers")
            continue
        for layer in sorted(uses[folder] - may_use[folder]):
            problems.append(f"{folder}/ uses {layer}/, which it may not")
    for group in cycles(uses):
        problems.append("cycle: " + ", ".join(f"{folder}/" for folder in group) + " use each other")
    return problems


# The fixtures' layers: low at the bottom, mid on it, top on mid, and side
# beside top on low alone.
FIXTURE_MAY_USE = {"low": set(), "mid": {"low"}, "top": {"mid", "low"}, "side": {"low"}, "lone": set()}


def write_files(source_dir, files):
    for path, text in files.items():
        os.makedirs(os.path.join(source_dir, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(source_dir, path), "w", encoding="utf-8") as out:
            out.write(text)


class LayersTest(unittest.TestCase):
    def test_every_folder_uses_its_layers_as_the_table_says(self):
        source_dir = os.environ["TQ_SOURCE_DIR"]
        targets = read_targets(os.environ["TQ_LAYER_LINKS"], source_dir)
        self.assertEqual(layer_problems(source_dir, targets, MAY_USE), [])

    def test_a_missing_and_an_unused_link_are_both_named(self):
        with tempfile.TemporaryDirectory() as source_dir:
            write_files(source_dir, {
                "low/low.h": "",
                "mid/mid.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n',
                "top/top.cpp": '#include "mid/mid.h"\n',
                "top/main.cpp": '#include "top/top.h"\n#include "low/low.h"\n',
                "lone/lone.h": "",
            })
            listing = os.path.join(source_dir, "links.txt")
            with open(listing, "w", encoding="utf-8") as out:
                out.write("low\tSTATIC_LIBRARY\tlow/low.cpp\t\n")
                out.write("host\tOBJECT_LIBRARY\tlow/host.cpp\t\n")
                out.write("mid\tSTATIC_LIBRARY\tmid/mid.cpp\t\n")
                out.write("top\tSTATIC_LIBRARY\ttop/top.cpp\tmid;low\n")
                out.write("prog\tEXECUTABLE\ttop/main.cpp\ttop;host\n")
                out.write("loneprog\tEXECUTABLE\tlone/main.cpp\t\n")
            self.assertEqual(layer_problems(source_dir, read_targets(listing, source_dir), FIXTURE_MAY_USE), [
                "lone/: no library",
                "mid/ includes low/ but links no library of it",
            ])
            with open(listing, "a", encoding="utf-8") as out:
                out.write("extra\tSTATIC_LIBRARY\tmid/extra.cpp\tlow;top\n")
            self.assertEqual(layer_problems(source_dir, read_targets(listing, source_dir), FIXTURE_MAY_USE)[1:], [
                "mid/ links top/ but includes nothing of it",
                "mid/ uses top/, which it may not",
                "cycle: mid/, top/ use each other",
            ])

    def test_uses_up_sideways_and_round_a_cycle_are_named(self):
        # Includes and links agree everywhere; what is wrong is the direction.
        files = {
            "low/low.cpp": '#include "low/low.h"\n',
            "mid/mid.cpp": '#include "low/low.h"\n',
            "top/top.cpp": '#include "mid/mid.h"\n',
            "side/side.cpp": '#include "low/low.h"\n',
        }
        links = {"low": "", "mid": "low", "top": "mid", "side": "low"}
        cases = [
            ("down then up", {"low/low.cpp": '#include "top/top.h"\n'}, {"low": "top"},
             FIXTURE_MAY_USE, ["low/ uses top/, which it may not", "cycle: low/, mid/, top/ use each other"]),
            ("sideways", {"side/side.cpp": '#include "top/top.h"\n'}, {"side": "top"},
             FIXTURE_MAY_USE, ["side/ uses top/, which it may not"]),
            ("a cycle that a wrong table allows", {"mid/mid.cpp": '#include "top/top.h"\n'}, {"mid": "top"},
             {**FIXTURE_MAY_USE, "mid": {"top"}}, ["cycle: mid/, top/ use each other"]),
            ("a folder the table lacks", {}, {}, {k: v for k, v in FIXTURE_MAY_USE.items() if k != "side"},
             ["side/: not in the table of layers"]),
        ]
        for what, changed, relinked, may_use, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as source_dir:
                write_files(source_dir, {**files, **changed})
                listing = os.path.join(source_dir, "links.txt")
                with open(listing, "w", encoding="utf-8") as out:
                    for name, linked in {**links, **relinked}.items():
                        out.write(f"{name}\tSTATIC_LIBRARY\t{name}/{name}.cpp\t{linked}\n")
                self.assertEqual(layer_problems(source_dir, read_targets(listing, source_dir), may_use), expected)


if __name__ == "__main__":
    unittest.main()

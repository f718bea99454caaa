"""The layers of src/ as the table below states them, held by the code.

A folder's includes are the first components of the quoted includes of its
files ("runtime/text_file.h" is the runtime layer). Its links are the folders
of the targets that its targets link, read from the build's list of targets
(TQ_LAYER_LINKS: name, type, sources, linked libraries, tab-separated). A
folder may include only what it links; every library links only what its
folder includes. A program may link more: the host services it runs on.

Every folder uses (includes or links) only the layers that MAY_USE gives it,
and no folders use each other round a cycle.

The libraries are held as well, from the symbols of their object files (the
listing's fifth column; its sixth says which are the host's libraries): a
library that calls a function another library defines must link it, or, for
the host's libraries, the seam of the host services (HOST_SEAM), which links
no code and stands for whichever host or fakes a program links; and no
libraries call each other round a cycle. So the host's libraries never call
the portable libraries over them.
"""
import os
import re
import subprocess
import tempfile
import unittest

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".cpp")
PROGRAM = "EXECUTABLE"
# What the libraries above the host link to call the host's services.
HOST_SEAM = "tq_host_services"
# The kinds of symbol nm gives a definition that only one library makes: code,
# data, read-only data, zeroed data. Weak and inline definitions, which each
# user makes for itself, tie no library to another.
STRONG_DEFINITIONS = set("TDRB")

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
            name, kind, sources, links = row.rstrip("\n").split("\t")[:4]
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


def read_libraries(links_file):
    """{name: (object files, whether it is one of the host's libraries,
    [linked names])} of every library of the listing."""
    libraries = {}
    with open(links_file, encoding="utf-8") as listing:
        for row in listing:
            name, kind, _, links, objects, host = row.rstrip("\n").split("\t")
            if kind != PROGRAM:
                libraries[name] = (list(filter(None, objects.split(";"))), host == "1",
                                   list(filter(None, links.split(";"))))
    return libraries


def object_symbols(objects):
    """The global symbols that the object files define strongly, and those
    they call without defining them."""
    defined, undefined = set(), set()
    if not objects:
        return defined, undefined
    listing = subprocess.run(["nm", "-g", "-P", *objects], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) < 2 or fields[0].endswith(":"):
            continue
        symbol, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(symbol)
        elif kind in STRONG_DEFINITIONS:
            defined.add(symbol)
    return defined, undefined - defined


def library_problems(libraries, symbols):
    """One line for each library that calls another without linking it (or,
    for a host's library, without linking the seam), and each cycle of
    libraries that call or link each other. `libraries`: as read_libraries
    gives them; `symbols`: {name: (defined, undefined)}."""
    hosts = {name for name, (_, host, _) in libraries.items() if host}

    def recorded(name):
        """The libraries a library links, through the links of those it links,
        and the host's libraries when the seam is among them."""
        seen, todo = set(), [name]
        while todo:
            for link in libraries[todo.pop()][2]:
                if link in libraries and link not in seen:
                    seen.add(link)
                    todo.append(link)
                if link == HOST_SEAM:
                    seen.add(HOST_SEAM)
        if HOST_SEAM in seen:
            seen |= hosts - {name}
        return seen

    definers = {}
    for name, (defined, _) in symbols.items():
        for symbol in defined:
            definers.setdefault(symbol, set()).add(name)
    problems = []
    uses = {}
    for name in sorted(libraries):
        reach = recorded(name)
        called = {}
        for symbol in symbols[name][1]:
            for definer in definers.get(symbol, set()) - {name}:
                called.setdefault(definer, set()).add(symbol)
        for definer in sorted(set(called) - reach):
            how = f"{definer} or {HOST_SEAM}" if definer in hosts else definer
            problems.append(f"library {name} calls {demangled(sorted(called[definer])[0])} of {definer} "
                            f"but does not link {how}")
        links = {link for link in libraries[name][2] if link in libraries}
        if HOST_SEAM in libraries[name][2]:
            links |= hosts
        uses[name] = (set(called) | links) - {name}
    for group in cycles(uses):
        problems.append("cycle: libraries " + ", ".join(group) + " call or link each other")
    return problems


def demangled(symbol):
    """A symbol as its source names it."""
    result = subprocess.run(["c++filt", symbol], capture_output=True, text=True)
    return result.stdout.strip() or symbol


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

    def test_the_libraries_call_and_link_one_way(self):
        libraries = read_libraries(os.environ["TQ_LAYER_LINKS"])
        self.assertIn(HOST_SEAM, libraries["tq_platform"][2])
        self.assertTrue(any(host for _, host, _ in libraries.values()), "no library is the host's")
        symbols = {name: object_symbols(objects) for name, (objects, _, _) in libraries.items()}
        self.assertEqual(library_problems(libraries, symbols), [])

    def test_a_call_without_a_link_and_a_circle_of_libraries_are_named(self):
        # text at the bottom, the host on it, the portable services over the
        # host through the seam: the table of src/CMakeLists.txt.
        libraries = {
            "text": ([], False, []),
            "host": ([], True, ["text"]),
            "portable": ([], False, ["text", HOST_SEAM]),
            "user": ([], False, ["portable"]),
        }
        symbols = {
            "text": ({"_Z4Pathv"}, set()),
            "host": ({"_Z4Readv"}, {"_Z4Pathv"}),
            "portable": ({"_Z4Runsv"}, {"_Z4Readv", "_Z4Pathv"}),
            "user": (set(), {"_Z4Runsv", "_Z4Readv"}),
        }
        self.assertEqual(library_problems(libraries, symbols), [])
        cases = [
            # As the platform's libraries were: the host served a run of reads
            # by the portable library's function, which called the host.
            ("the host calling up", {"host": ({"_Z4Readv"}, {"_Z4Pathv", "_Z4Runsv"})}, {}, [
                "library host calls Runs() of portable but does not link portable",
                "cycle: libraries host, portable call or link each other",
            ]),
            ("a call of the host without the seam", {}, {"portable": ([], False, ["text"])}, [
                "library portable calls Read() of host but does not link host or tq_host_services",
                "library user calls Read() of host but does not link host or tq_host_services",
            ]),
            ("a link round a circle", {}, {"text": ([], False, ["user"])}, [
                "cycle: libraries host, portable, text, user call or link each other",
            ]),
        ]
        for what, changed_symbols, changed_libraries, expected in cases:
            with self.subTest(what):
                self.assertEqual(library_problems({**libraries, **changed_libraries}, {**symbols, **changed_symbols}),
                                 expected)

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

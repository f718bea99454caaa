"""Each folder of src/ includes exactly the layers its libraries link.

A folder's includes are the first components of the quoted includes of its
files ("runtime/text_file.h" is the runtime layer). Its links are the folders
of the targets that its targets link, read from the build's list of targets
(TQ_LAYER_LINKS: name, type, sources, linked libraries, tab-separated). A
folder may include only what it links; every library links only what its
folder includes. A program may link more: the host services it runs on.
"""
import os
import re
import tempfile
import unittest

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".cpp")
PROGRAM = "EXECUTABLE"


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


def layer_problems(source_dir, targets):
    """One line for each folder without a library, each include of a layer
    that is not linked, and each link of a library to a layer not included."""
    problems = []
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
    return problems


class LayersTest(unittest.TestCase):
    def test_every_folder_includes_what_it_links(self):
        source_dir = os.environ["TQ_SOURCE_DIR"]
        targets = read_targets(os.environ["TQ_LAYER_LINKS"], source_dir)
        self.assertEqual(layer_problems(source_dir, targets), [])

    def test_a_missing_and_an_unused_link_are_both_named(self):
        with tempfile.TemporaryDirectory() as source_dir:
            files = {
                "low/low.h": "",
                "mid/mid.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n',
                "top/top.cpp": '#include "mid/mid.h"\n',
                "top/main.cpp": '#include "top/top.h"\n#include "low/low.h"\n',
                "lone/lone.h": "",
            }
            for path, text in files.items():
                os.makedirs(os.path.join(source_dir, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(source_dir, path), "w", encoding="utf-8") as out:
                    out.write(text)
            listing = os.path.join(source_dir, "links.txt")
            with open(listing, "w", encoding="utf-8") as out:
                out.write("low\tSTATIC_LIBRARY\tlow/low.cpp\t\n")
                out.write("host\tOBJECT_LIBRARY\tlow/host.cpp\t\n")
                out.write("mid\tSTATIC_LIBRARY\tmid/mid.cpp\t\n")
                out.write("top\tSTATIC_LIBRARY\ttop/top.cpp\tmid;low\n")
                out.write("prog\tEXECUTABLE\ttop/main.cpp\ttop;host\n")
                out.write("loneprog\tEXECUTABLE\tlone/main.cpp\t\n")
            self.assertEqual(layer_problems(source_dir, read_targets(listing, source_dir)), [
                "lone/: no library",
                "mid/ includes low/ but links no library of it",
            ])
            with open(listing, "a", encoding="utf-8") as out:
                out.write("extra\tSTATIC_LIBRARY\tmid/extra.cpp\tlow;top\n")
            self.assertEqual(layer_problems(source_dir, read_targets(listing, source_dir))[1:], [
                "mid/ links top/ but includes nothing of it",
            ])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Keeps the module's include lines pointing down its layers, and its units free of include cycles.

The layers, lowest first:

    Common < Service < Download < Archive < Package < Install < Maintenance < UI < the module < Tests

A file may include a header of its own layer or of a layer below it, never one above. Public/ counts as Common (the
settings class, which every layer reads); Platform/ and KolvexLog.h may be included from any layer. A unit is a header
together with its sources (a source without a header of its own name belongs to the first plugin header it includes);
no chain of includes may lead from a unit back to itself. Windows is called only from Platform/: no other file
includes a Windows header (the engine's Windows/ wrappers, windows.h, wincred.h), except the automation checks in
Tests/, which drive Windows themselves to set up their cases.

    include_layers.py <module folder>             check the three rules
    include_layers.py <module folder> --units     also print the unit graph, one unit and what it includes a line

Exit status 0 when the rules hold; 1, with each broken include (file, line, the two layers), cycle or Windows header
named.
"""

import os
import re
import sys

LAYERS = ["Common", "Service", "Download", "Archive", "Package", "Install", "Maintenance", "UI", "module", "Tests"]

# Folders and files that any layer may include.
ANY_LAYER = {"Platform", "KolvexLog.h"}

# Where Windows headers may be included.
WINDOWS_FOLDERS = {"Platform", "Tests"}

_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
_WINDOWS_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]((?:Windows/[^>"]+)|windows\.h|wincred\.h)[>"]', re.IGNORECASE)


def layer_of(relative):
    """The layer of a module file given relative to the module folder, or None for one any layer may include."""
    parts = relative.split("/")
    if parts[0] == "Public":
        return "Common"
    if parts[0] != "Private":
        raise ValueError(f"{relative}: not under Public/ or Private/")
    if len(parts) == 2:
        return None if parts[1] in ANY_LAYER else "module"
    if parts[1] in ANY_LAYER:
        return None
    if parts[1] not in LAYERS:
        raise ValueError(f"{relative}: Private/{parts[1]} is no layer")
    return parts[1]


def module_files(module):
    files = []
    for top in ("Public", "Private"):
        for folder, _, names in os.walk(os.path.join(module, top)):
            for name in names:
                if name.endswith((".h", ".cpp", ".inl")):
                    files.append(os.path.relpath(os.path.join(folder, name), module).replace(os.sep, "/"))
    return sorted(files)


def resolve(module, includer, header):
    """The module file an include line names, relative to the module folder; None for an engine or system header."""
    candidates = [os.path.join(os.path.dirname(includer), header), os.path.join("Private", header),
                  os.path.join("Public", header)]
    for candidate in candidates:
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(module, candidate)):
            return candidate
    return None


def read_includes(module):
    """Every include of a module file by a module file: (includer, line number, included)."""
    includes = []
    for relative in module_files(module):
        with open(os.path.join(module, relative), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = _INCLUDE.match(line)
                if match:
                    target = resolve(module, relative, match.group(1))
                    if target is not None and target != relative:
                        includes.append((relative, number, target))
    return includes


def layer_problems(includes):
    problems = []
    for includer, number, target in includes:
        own, theirs = layer_of(includer), layer_of(target)
        if own is None and theirs is not None:
            problems.append(f"{includer}:{number}: a file any layer may include includes {target} ({theirs})")
        elif own is not None and theirs is not None and LAYERS.index(theirs) > LAYERS.index(own):
            problems.append(f"{includer}:{number}: layer {own} includes {target} of the higher layer {theirs}")
    return problems


def windows_problems(module):
    """Includes of a Windows header outside the folders that may call Windows."""
    problems = []
    for relative in module_files(module):
        parts = relative.split("/")
        if parts[0] == "Private" and len(parts) > 2 and parts[1] in WINDOWS_FOLDERS:
            continue
        with open(os.path.join(module, relative), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = _WINDOWS_INCLUDE.match(line)
                if match:
                    problems.append(f"{relative}:{number}: includes the Windows header {match.group(1)} outside Platform/")
    return problems


def first_include(module, relative):
    """The header on a source's first include line other than CoreMinimal.h, resolved; None when it is no module file."""
    with open(os.path.join(module, relative), encoding="utf-8") as source:
        for line in source:
            match = _INCLUDE.match(line) or re.match(r"^\s*#\s*include\s*<([^>]+)>", line)
            if match and match.group(1) != "CoreMinimal.h":
                return resolve(module, relative, match.group(1))
    return None


def units(module, includes):
    """The unit graph: unit name (a header without its extension) to the units it includes. A source without a
    header of its own name belongs to the header on its first include line, where it implements that header's type
    (the controller's sources, the download manager's records and transfer); otherwise it is a unit of its own."""
    files = module_files(module)

    def unit_of(relative):
        stem, extension = os.path.splitext(relative)
        if extension == ".h" or os.path.isfile(os.path.join(module, stem + ".h")):
            return stem
        own = first_include(module, relative)
        return os.path.splitext(own)[0] if own else stem

    graph = {unit_of(relative): set() for relative in files}
    for includer, _, target in includes:
        source, destination = unit_of(includer), unit_of(target)
        if source != destination:
            graph[source].add(destination)
    return graph


def cycles(graph):
    """The strongly connected groups of more than one unit (Tarjan's algorithm), each sorted."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return groups


def main(arguments):
    if not arguments or arguments[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    module = arguments[0]
    includes = read_includes(module)
    graph = units(module, includes)
    if "--units" in arguments[1:]:
        for unit in sorted(graph):
            print(f"{unit} -> {', '.join(sorted(graph[unit])) or '-'}")
    problems = layer_problems(includes) + windows_problems(module)
    for group in cycles(graph):
        problems.append(f"include cycle between {len(group)} units: {', '.join(group)}")
    for problem in problems:
        print(problem)
    print(f"{len(includes)} includes of {len(graph)} units read; {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

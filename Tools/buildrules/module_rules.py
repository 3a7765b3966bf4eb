#!/usr/bin/env python3
"""Compares a plugin module's Build.cs with the CMake description of the same module.

The Linux build is CMake and the engine's is UnrealBuildTool; both must give the module the same dependencies, public
or private alike, and the same definitions, or code that builds here fails to build (or links differently) in the
engine. The CMake side is read from the dump that cmake/KolvexModuleRules.cmake writes at configure time (the target's
own properties, not the ones it inherits), the Build.cs side from its source.

Engine modules compare by name: a stand-in module carries its engine module's name. What has no module of the same
name on Linux is paired through CMAKE_PAIRS; add a line there when the module gains such a dependency.

    module_rules.py --build-cs <Module.Build.cs> --cmake <dump> --plugin-source <Plugins/X/Source>

Exit status 0 when the two agree; 1, with every difference listed, when they do not.
"""

import argparse
import os
import re
import sys

# CMake link items that are not stand-in engine modules of the same name, and the Build.cs entry each stands for.
CMAKE_PAIRS = {
    # The stand-in's Windows API subset; in the engine the module links the system library itself.
    "WindowsPlatform": "Advapi32.lib",
    # OpenSSL's libcrypto; in the engine its OpenSSL third-party module.
    "OpenSSL::Crypto": "OpenSSL",
    # The system's libarchive; in the engine the plugin's own ThirdParty module.
    "PkgConfig::LIBARCHIVE": "LibArchive",
}

# Third-party modules that ship with the engine. Any other dependency that is no engine module must be the plugin's.
ENGINE_THIRD_PARTY = {"OpenSSL"}

# The Build.cs lists this comparison understands: list -> (kind, scope).
BUILD_CS_LISTS = {
    "PublicDependencyModuleNames": ("dependency", "public"),
    "PrivateDependencyModuleNames": ("dependency", "private"),
    "PublicSystemLibraries": ("dependency", "public"),
    "PublicDefinitions": ("definition", "public"),
    "PrivateDefinitions": ("definition", "private"),
}

_STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def _strings(text):
    """The C# string literals in text, unescaped."""
    return [re.sub(r"\\(.)", r"\1", literal) for literal in _STRING.findall(text)]


def read_build_cs(text):
    """The rules a Build.cs sets, as {(kind, scope, name)}, and what it says that this comparison cannot read."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    rules = set()
    problems = []
    if re.search(r"\b(if|switch|foreach|for|while)\s*\(", text):
        problems.append("Build.cs: conditional rules are not compared; teach module_rules.py what they mean")
    for match in re.finditer(r"\b(\w+)\s*\.\s*(?:AddRange|Add)\s*\(", text):
        list_name = match.group(1)
        if list_name not in BUILD_CS_LISTS:
            problems.append(f"Build.cs: {list_name} is not compared; teach module_rules.py what it means")
            continue
        kind, scope = BUILD_CS_LISTS[list_name]
        arguments = text[match.end():text.find(";", match.end())]
        rules.update((kind, scope, name) for name in _strings(arguments))
    for match in re.finditer(r"\bAddEngineThirdPartyPrivateStaticDependencies\s*\(([^;]*)\)\s*;", text):
        rules.update(("dependency", "private", name) for name in _strings(match.group(1)))
    return rules, problems


def read_cmake_dump(text, module):
    """The rules of the dumped target, named as Build.cs names them, as {(kind, scope, name)}; the engine modules
    known to the build; and the items that have no pairing."""
    properties = {}
    for line in text.splitlines():
        key, tab, value = line.partition("\t")
        if tab:
            properties.setdefault(key, []).append(value)
    engine_modules = set(properties.get("ENGINE_MODULE", []))
    problems = []
    rules = set()

    public_links = set(properties.get("INTERFACE_LINK_LIBRARIES", []))
    for item in set(properties.get("LINK_LIBRARIES", [])) | public_links:
        name = CMAKE_PAIRS.get(item, item if item in engine_modules else None)
        if name is None:
            problems.append(f"CMake: {item} is neither an engine module nor paired in module_rules.py's table")
        else:
            rules.add(("dependency", "public" if item in public_links else "private", name))

    # UnrealBuildTool defines the module's export macro itself.
    export_macro = re.compile(r"^%s_API(=.*)?$" % re.escape(module.upper()))
    public_definitions = set(properties.get("INTERFACE_COMPILE_DEFINITIONS", []))
    for definition in set(properties.get("COMPILE_DEFINITIONS", [])) | public_definitions:
        if not export_macro.match(definition):
            rules.add(("definition", "public" if definition in public_definitions else "private", definition))
    return rules, engine_modules, problems


def compare(build_cs_text, cmake_text, module, plugin_modules):
    """Every difference between the two descriptions, as lines of text; empty when they agree."""
    build_cs, problems = read_build_cs(build_cs_text)
    cmake, engine_modules, cmake_problems = read_cmake_dump(cmake_text, module)
    problems += cmake_problems

    build_cs_scopes = {(kind, name): scope for kind, scope, name in build_cs}
    cmake_scopes = {(kind, name): scope for kind, scope, name in cmake}
    for kind, name in sorted(set(build_cs_scopes) | set(cmake_scopes)):
        in_build_cs = build_cs_scopes.get((kind, name))
        in_cmake = cmake_scopes.get((kind, name))
        if in_build_cs is None:
            problems.append(f"{kind} {name}: {in_cmake} in CMake, missing from Build.cs")
        elif in_cmake is None:
            problems.append(f"{kind} {name}: {in_build_cs} in Build.cs, missing from CMake")
        elif in_build_cs != in_cmake:
            problems.append(f"{kind} {name}: {in_build_cs} in Build.cs, {in_cmake} in CMake")

    # A module that is neither the engine's nor one of the plugin's own would fail the engine build.
    for kind, _, name in sorted(build_cs):
        if kind == "dependency" and not name.endswith(".lib") and name not in engine_modules \
                and name not in ENGINE_THIRD_PARTY and name not in plugin_modules:
            problems.append(f"dependency {name}: neither an engine module nor a module of the plugin")
    return problems


def plugin_module_names(source_dir):
    """The modules of a plugin: one <Name>.Build.cs each, anywhere under its Source folder."""
    return {
        file_name[:-len(".Build.cs")]
        for _, _, files in os.walk(source_dir)
        for file_name in files
        if file_name.endswith(".Build.cs")
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-cs", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--plugin-source", required=True)
    args = parser.parse_args()
    module = os.path.basename(args.build_cs)[:-len(".Build.cs")]
    with open(args.build_cs, encoding="utf-8") as build_cs, open(args.cmake, encoding="utf-8") as cmake:
        problems = compare(build_cs.read(), cmake.read(), module, plugin_module_names(args.plugin_source))
    if problems:
        print(f"{module}.Build.cs and the CMake description of {module} differ:")
        for problem in problems:
            print("  " + problem)
        return 1
    print(f"{module}.Build.cs and the CMake description of {module} agree.")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compiles the module's sources for Win64 (syntax only) against the real Windows headers and the stand-in's engine
headers, so that Win32 calls, handle types, the text-function macros and a 16-bit wchar_t are checked as the engine's
Win64 build sees them (there TCHAR is wchar_t).

    win64_syntax.py --compiler <x86_64-w64-mingw32-g++> --module <module folder> --options <file> [--jobs N]

--jobs defaults to KOLVEX_JOBS from the environment (the parallelism ./dev gives the build and the tests), else the
number of processors.

The options file holds one compiler option a line, as the build gives them: -I<folder>, -idirafter<folder> (the
stand-in's Windows module, whose windows.h and wincred.h must not hide the real ones), -D<definition> and warnings.

Every source is compiled on its own, as the engine's build does when a source leaves the unity file. The sources that
include a Windows header (directly or through the module's own headers; found from their include lines) must be
among them. A source that includes a third-party header the Win64 compiler does not have (libarchive, OpenSSL: their
Win64 builds are not on this machine) cannot be compiled and is listed as left out; if it also includes a Windows
header the check fails, since that source would then go unchecked.

Exit status 0 when every compiled source passes; 1 when one fails (with the compiler's messages), when a Windows
source cannot be compiled, or when no source includes a Windows header (the search would then be broken).
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

from third_party_includes import is_third_party

# The engine's ways into the Windows headers, by include line.
WINDOWS_WRAPPERS = {"Windows/AllowWindowsPlatformTypes.h", "Windows/WindowsHWrapper.h", "Windows/MinWindows.h"}

_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def compiler_include_dirs(compiler):
    """The folders the compiler searches for <...> on its own."""
    result = subprocess.run([compiler, "-xc++", "-E", "-v", os.devnull], capture_output=True, text=True)
    dirs, inside = [], False
    for line in result.stderr.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            break
        elif inside:
            dirs.append(line.strip())
    return dirs


class FModuleIncludes:
    """The include lines of the module's files, and what each source reaches through the module's own headers."""

    def __init__(self, module_dir, system_dirs):
        self.module_dir = module_dir
        self.search = [os.path.join(module_dir, "Private"), os.path.join(module_dir, "Public")]
        self.system_dirs = system_dirs
        self.direct = {}

    def includes_of(self, path):
        if path not in self.direct:
            found = []
            with open(path, encoding="utf-8") as source:
                for line in source:
                    match = _INCLUDE.match(line)
                    if match:
                        found.append((match.group(1), match.group(2)))
            self.direct[path] = found
        return self.direct[path]

    def resolve(self, including, header):
        """The module file an include line names, or None when it is not one of the module's."""
        for folder in [os.path.dirname(including)] + self.search:
            candidate = os.path.normpath(os.path.join(folder, header))
            if os.path.isfile(candidate):
                return candidate
        return None

    def has_system_header(self, header):
        return any(os.path.isfile(os.path.join(folder, header)) for folder in self.system_dirs)

    def classify(self, source):
        """(Windows headers, third-party headers the compiler lacks) reached from source."""
        windows, missing = set(), set()
        seen, pending = set(), [source]
        while pending:
            path = pending.pop()
            if path in seen:
                continue
            seen.add(path)
            for kind, header in self.includes_of(path):
                own = self.resolve(path, header) if kind == '"' else None
                if own:
                    pending.append(own)
                elif header in WINDOWS_WRAPPERS:
                    windows.add(header)
                elif kind == "<" and is_third_party(header):
                    if not self.has_system_header(header):
                        missing.add(header)
                    elif not header.startswith("sys/"):
                        # On Win64 what the compiler has beside its C library is the Windows API's.
                        windows.add(header)
        return windows, missing


def compile_source(compiler, options, source):
    command = [compiler, "-fsyntax-only", "-std=c++17"] + options + [source]
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def default_jobs():
    """KOLVEX_JOBS when it holds a positive number, else the processor count."""
    value = os.environ.get("KOLVEX_JOBS", "")
    if value.isdigit() and int(value) > 0:
        return int(value)
    return os.cpu_count() or 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--options", required=True)
    parser.add_argument("--jobs", type=int, default=default_jobs())
    args = parser.parse_args()

    with open(args.options, encoding="utf-8") as options_file:
        options = [line.rstrip("\n") for line in options_file if line.strip()]
    includes = FModuleIncludes(os.path.abspath(args.module), compiler_include_dirs(args.compiler))

    sources = []
    for directory, _, files in sorted(os.walk(args.module)):
        sources += [os.path.join(directory, name) for name in sorted(files) if name.endswith(".cpp")]

    problems, checked, windows_sources, left_out = [], [], [], []
    for source in sources:
        windows, missing = includes.classify(os.path.abspath(source))
        relative = os.path.relpath(source, args.module)
        if windows:
            windows_sources.append(relative)
        if missing:
            left_out.append(f"{relative} (needs {', '.join(sorted(missing))})")
            if windows:
                problems.append(f"{relative}: includes Windows headers but cannot be compiled for Win64 "
                                f"(no Win64 {', '.join(sorted(missing))})")
        else:
            checked.append(source)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda source: compile_source(args.compiler, options, source), checked))
    for source, (code, output) in zip(checked, results):
        if code != 0:
            problems.append(f"{os.path.relpath(source, args.module)}: does not compile for Win64\n{output}")

    if not windows_sources:
        problems.append("no source includes a Windows header: the include search is broken")

    print(f"{len(checked)} of {len(sources)} sources compiled for Win64; "
          f"{len(windows_sources)} include Windows headers: {', '.join(windows_sources)}")
    for entry in left_out:
        print(f"left out: {entry}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

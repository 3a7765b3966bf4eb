#!/usr/bin/env python3
"""Checks that every third-party include of a plugin stands between THIRD_PARTY_INCLUDES_START and
THIRD_PARTY_INCLUDES_END, as the engine's build expects: there the brackets turn off the engine's warnings, which
are errors, for code that is not the engine's. An include in angle brackets is third-party unless it is a header of
the C or C++ standard library.

    third_party_includes.py <folder>...

Exit status 0 when every such include is bracketed; 1, with each one named, otherwise.
"""

import os
import re
import sys

# The C library's headers that C++ code includes by these names; C++ library headers have no extension.
C_HEADERS = {
    "assert.h", "ctype.h", "errno.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h",
    "signal.h", "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h", "wchar.h",
    "wctype.h",
}

_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
_START = re.compile(r"^\s*THIRD_PARTY_INCLUDES_START\b")
_END = re.compile(r"^\s*THIRD_PARTY_INCLUDES_END\b")


def is_third_party(header):
    return "." in os.path.basename(header) and header not in C_HEADERS


def check_text(text, path):
    """The problems of one source file, as lines of text."""
    problems = []
    inside = False
    for number, line in enumerate(text.splitlines(), 1):
        if _START.match(line):
            if inside:
                problems.append(f"{path}:{number}: THIRD_PARTY_INCLUDES_START inside another")
            inside = True
        elif _END.match(line):
            if not inside:
                problems.append(f"{path}:{number}: THIRD_PARTY_INCLUDES_END without a start")
            inside = False
        else:
            match = _INCLUDE.match(line)
            if match and is_third_party(match.group(1)) and not inside:
                problems.append(f"{path}:{number}: <{match.group(1)}> outside THIRD_PARTY_INCLUDES_START/END")
    if inside:
        problems.append(f"{path}: THIRD_PARTY_INCLUDES_START without an end")
    return problems


def main(folders):
    problems = []
    for folder in folders:
        for directory, _, files in sorted(os.walk(folder)):
            for file_name in sorted(files):
                if file_name.endswith((".h", ".cpp", ".inl")):
                    path = os.path.join(directory, file_name)
                    with open(path, encoding="utf-8") as source:
                        problems += check_text(source.read(), path)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

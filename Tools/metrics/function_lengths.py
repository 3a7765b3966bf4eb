#!/usr/bin/env python3
"""Lists the functions of a C++ source tree by length in lines, longest first.

    Tools/metrics/function_lengths.py                 the ten longest of the plugin module (its checks left out)
    Tools/metrics/function_lengths.py --top 25        the 25 longest
    Tools/metrics/function_lengths.py --all           every function
    Tools/metrics/function_lengths.py <folder> --exclude Tests

A function's length runs from the line with its name to the line with its closing brace, both counted, so that a body
of one statement in the house style (braces on their own lines) is four lines. Everything between its braces counts
toward it, lambdas and local types included. Functions defined in class bodies (headers) count as well, named with
their class; named namespaces prefix the name, anonymous ones do not.

Standard library only: the scanner blanks comments, string and character literals (raw strings too) and preprocessor
lines, then follows the braces. That is enough for this code base, which has no macros that open or close a brace.
"""

import argparse
import os
import re
import statistics
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_FOLDER = os.path.join(ROOT, "Plugins", "Kolvex", "Source", "Kolvex", "Private")
SOURCE_SUFFIXES = (".cpp", ".h", ".inl")

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
# Words that may stand between a function's parameter list and its body.
QUALIFIERS = {"const", "override", "final", "noexcept", "volatile", "mutable", "&", "&&"}
CONTROL_WORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}
TYPE_KEYWORDS = ("class", "struct", "union", "enum")


def blank_non_code(text):
    """The text with comments, literals and preprocessor lines replaced by spaces; line breaks stay."""
    out = []
    i = 0
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        at_line_start = False
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(_blank(text[i:end]))
            i = end
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and not _word_before(text, i):
            match = re.compile(r'R"([^()\\ ]{0,16})\(').match(text, i)
            if match is None:
                out.append(c)
                i += 1
                continue
            close = ")" + match.group(1) + '"'
            end = text.find(close, match.end())
            end = n if end < 0 else end + len(close)
            out.append(_blank(text[i:end]))
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                # A digit separator (1'000) is no literal.
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(_blank(text[i:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _blank(chunk):
    return re.sub(r"[^\n]", " ", chunk)


def _word_before(text, i):
    """Whether the character before i continues a word (so an R there is no raw-string prefix)."""
    return i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")


class Function:
    def __init__(self, path, name, first_line, last_line):
        self.path = path
        self.name = name
        self.first_line = first_line
        self.last_line = last_line

    @property
    def lines(self):
        return self.last_line - self.first_line + 1


def _skip_back_balanced(code, pos, open_char, close_char):
    """pos is at close_char; returns the index of its matching open_char (or -1)."""
    depth = 0
    while pos >= 0:
        if code[pos] == close_char:
            depth += 1
        elif code[pos] == open_char:
            depth -= 1
            if depth == 0:
                return pos
        pos -= 1
    return -1


def _previous_token(code, pos):
    """(start, token) of the token that ends before pos, skipping blanks; token '' at the start."""
    pos -= 1
    while pos >= 0 and code[pos].isspace():
        pos -= 1
    if pos < 0:
        return 0, ""
    if code[pos].isalnum() or code[pos] == "_":
        end = pos + 1
        while pos >= 0 and (code[pos].isalnum() or code[pos] == "_"):
            pos -= 1
        return pos + 1, code[pos + 1:end]
    return pos, code[pos]


def _classify(code, header_start, brace):
    """What the brace at `brace` opens, given the statement text from header_start: ('function', name, name_pos),
    ('namespace', name), ('type', name) or ('other',)."""
    header = code[header_start:brace]
    stripped = " ".join(header.split())
    namespace = re.match(r"^(?:inline\s+)?namespace\b\s*([\w:]*)\s*$", stripped)
    if namespace:
        return ("namespace", namespace.group(1))
    if stripped.startswith('extern "C"') or stripped == "extern":
        return ("namespace", "")
    # A parameter list followed by a trailing return type ("-> Type") or a member initializer list (": A(x), B{y}").
    close, follower = _parameter_list_end(code, header_start, brace)
    if close >= 0:
        _, last = _previous_token(code, brace)
        if follower == ":" and (IDENTIFIER.fullmatch(last) or last == ">"):
            # The brace of an initializer in the list ("B{y}"): the function's body comes later.
            return ("init",)
        start = close
    else:
        # Otherwise only qualifiers may stand between the parameter list and the body.
        pos = brace
        while True:
            start, token = _previous_token(code, pos)
            if start < header_start or token == "":
                return _type_or_other(stripped)
            if token in QUALIFIERS:
                pos = start
                continue
            if token != ")":
                return _type_or_other(stripped)
            break
    open_paren = _skip_back_balanced(code, start, "(", ")")
    if open_paren < header_start:
        return ("other",)
    name_start, name = _qualified_name_before(code, open_paren, header_start)
    if not name or name.split("::")[-1] in CONTROL_WORDS:
        return ("other",)
    before = code[header_start:name_start]
    if "=" in _outside_brackets(before):
        # "auto X = [](...) {": a lambda or an initializer, not a function.
        return ("other",)
    return ("function", name, name_start)


def _parameter_list_end(code, header_start, brace):
    """(index, "->" or ":") of the first parameter list's ')' in the header that a trailing return type or a member
    initializer list follows (qualifiers may stand between), or (-1, "")."""
    header = code[header_start:brace]
    depth = 0
    for offset, c in enumerate(header):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if c == ")" and depth == 0:
                rest = header[offset + 1:].lstrip()
                while True:
                    word = re.match(r"[A-Za-z_]\w*|&&|&", rest)
                    if word and word.group(0) in QUALIFIERS:
                        rest = rest[word.end():].lstrip()
                        continue
                    break
                if rest.startswith("->"):
                    return header_start + offset, "->"
                if rest.startswith(":") and not rest.startswith("::"):
                    return header_start + offset, ":"
    return -1, ""


def _qualified_name_before(code, open_paren, header_start):
    """(start, name) of the possibly qualified name (A::B::C, operator==, ~A) that ends right before open_paren."""
    pos = open_paren
    operator = re.search(r"\boperator\s*(\(\)|[^\s(]+)?\s*$", code[header_start:open_paren])
    if operator:
        pos = header_start + operator.start()
        name = "operator" + (operator.group(1) or "")
    else:
        start, token = _previous_token(code, pos)
        if not IDENTIFIER.fullmatch(token or "-"):
            return pos, ""
        name = token
        pos = start
    while True:
        start, token = _previous_token(code, pos)
        if token == "~":
            name = "~" + name
            pos = start
            continue
        if token == ":" and start > 0 and code[start - 1] == ":":
            qualifier_start, qualifier = _previous_token(code, start - 1)
            if qualifier == ">":
                # A template's arguments: TFoo<T>::Bar.
                open_angle = _skip_back_balanced(code, qualifier_start, "<", ">")
                qualifier_start, qualifier = _previous_token(code, open_angle)
            if IDENTIFIER.fullmatch(qualifier or "-"):
                name = qualifier + "::" + name
                pos = qualifier_start
                continue
        return pos, name


def _outside_brackets(text):
    depth = 0
    out = []
    for c in text:
        if c in "([{<":
            depth += 1
        elif c in ")]}>" and depth > 0:
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


def _type_or_other(stripped):
    body = re.sub(r"^template\s*<.*?>\s*", "", stripped)
    match = re.match(r"^(?:typedef\s+)?(class|struct|union|enum(?:\s+class)?)\b\s*(?:\w+_API\s+)?(\w*)", body)
    if match and "=" not in _outside_brackets(body):
        return ("type", match.group(2))
    return ("other",)


def scan(path, text):
    """The functions defined in one source text, in order."""
    code = blank_non_code(text)
    line_starts = [0]
    for index, c in enumerate(code):
        if c == "\n":
            line_starts.append(index + 1)

    def line_of(pos):
        low, high = 0, len(line_starts) - 1
        while low < high:
            middle = (low + high + 1) // 2
            if line_starts[middle] <= pos:
                low = middle
            else:
                high = middle - 1
        return low + 1

    functions = []
    # Each open brace outside a function: (kind, name). Inside a function only the depth is followed.
    scopes = []
    header_start = 0
    inside = None  # (name, first_line) of the function being read
    depth = 0
    for pos, c in enumerate(code):
        if inside is not None:
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    functions.append(Function(path, inside[0], inside[1], line_of(pos)))
                    inside = None
                    header_start = pos + 1
            continue
        if c == ";":
            header_start = pos + 1
        elif c == "{":
            kind = _classify(code, header_start, pos)
            if kind[0] == "function":
                prefix = [name for scope_kind, name in scopes if name and scope_kind in ("namespace", "type")]
                name = kind[1]
                if prefix and not name.startswith(prefix[-1] + "::"):
                    name = "::".join(prefix + [name])
                inside = (name, line_of(kind[2]))
                depth = 1
            elif kind[0] == "init":
                # Its closing brace does not end the statement: the header goes on to the body.
                scopes.append(kind + ("",))
            elif kind[0] in ("namespace", "type"):
                scopes.append(kind)
                header_start = pos + 1
            else:
                scopes.append(("other", ""))
                header_start = pos + 1
        elif c == "}":
            closed = scopes.pop() if scopes else ("other", "")
            if closed[0] != "init":
                header_start = pos + 1
        elif c == ":" and scopes and scopes[-1][0] == "type":
            # "public:" and the like end a statement in a class body.
            if re.search(r"\b(public|protected|private)\s*$", code[header_start:pos]):
                header_start = pos + 1
    return functions


def collect(folder, excluded):
    functions = []
    for directory, subdirectories, files in os.walk(folder):
        relative = os.path.relpath(directory, folder)
        subdirectories[:] = sorted(
            entry for entry in subdirectories
            if os.path.normpath(os.path.join(relative, entry)) not in excluded)
        for file_name in sorted(files):
            if not file_name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, file_name)
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read()
            functions.extend(scan(os.path.relpath(path, folder), text))
    return functions


def main(arguments):
    parser = argparse.ArgumentParser(description="Lists a source tree's functions by length in lines.")
    parser.add_argument("folder", nargs="?", default=DEFAULT_FOLDER,
                        help="the folder to scan (default: the plugin module's Private folder)")
    parser.add_argument("--exclude", action="append", default=None,
                        help="a subfolder to leave out, relative to the folder (default with no folder: Tests)")
    parser.add_argument("--top", type=int, default=10, help="how many to list (default 10)")
    parser.add_argument("--all", action="store_true", help="list every function")
    options = parser.parse_args(arguments)
    excluded = options.exclude
    if excluded is None:
        excluded = ["Tests"] if options.folder == DEFAULT_FOLDER else []
    excluded = {os.path.normpath(entry) for entry in excluded}

    functions = collect(options.folder, excluded)
    if not functions:
        print(f"no functions found under {options.folder}", file=sys.stderr)
        return 1
    functions.sort(key=lambda function: (-function.lines, function.path, function.first_line))
    shown = functions if options.all else functions[:options.top]
    width = max(len(f"{function.path}:{function.first_line}") for function in shown)
    for function in shown:
        location = f"{function.path}:{function.first_line}"
        print(f"{function.lines:5}  {location:<{width}}  {function.name}")
    lengths = [function.lines for function in functions]
    print(f"{len(functions)} functions, median {statistics.median(lengths):g} lines, longest {lengths[0]}"
          f" (over 60: {sum(1 for length in lengths if length > 60)}, over 100:"
          f" {sum(1 for length in lengths if length > 100)})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

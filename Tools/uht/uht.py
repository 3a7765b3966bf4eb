#!/usr/bin/env python3
"""The Linux build's stand-in for the engine's header tool.

The reflection macros (UCLASS, UPROPERTY, GENERATED_BODY, ...) expand to nothing on Linux, so the config system
cannot see which classes read config and which members they fill. This scanner reads a module's headers and writes:

  * an empty <Name>.generated.h for every header that includes one, so the headers stay exactly as in the engine;
  * one source, <Module>.gen.cpp, that registers every UCLASS with CoreUObject: its name without the prefix, its
    script package "/Script/<Module>", its config category (UCLASS(config=...)), each UPROPERTY(... Config ...)
    member with its type and a way to reach it, and the names of its UFUNCTIONs (what a script binding exposes).

Supported Config property types: FString, bool, int32, float. Any other type fails the build with a message that
names it. Standard library only; outputs are rewritten only when their text changes, so builds stay incremental.
"""

import argparse
import os
import re
import sys

SUPPORTED_TYPES = {
    "FString": "String",
    "bool": "Bool",
    "int32": "Int32",
    "float": "Float",
}

API_MACRO = re.compile(r"^[A-Z0-9_]+_API$")
GENERATED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/\\]+\.generated\.h)"', re.MULTILINE)


class ScanError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: error: {message}")


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind = kind
        self.text = text
        self.line = line

    def __repr__(self):
        return f"{self.kind}:{self.text}@{self.line}"


def tokenize(text, path):
    """C++ tokens without comments and preprocessor lines; strings and characters stay single tokens."""
    tokens = []
    index = 0
    line = 1
    length = len(text)
    at_line_start = True
    while index < length:
        char = text[index]
        if char == "\n":
            line += 1
            index += 1
            at_line_start = True
            continue
        if char in " \t\r\f\v":
            index += 1
            continue
        if text.startswith("//", index):
            end = text.find("\n", index)
            index = length if end < 0 else end
            continue
        if text.startswith("/*", index):
            end = text.find("*/", index + 2)
            if end < 0:
                raise ScanError(path, line, "unterminated comment")
            line += text.count("\n", index, end)
            index = end + 2
            continue
        if char == "#" and at_line_start:
            # A preprocessor line, continued by a trailing backslash.
            while index < length:
                end = text.find("\n", index)
                if end < 0:
                    index = length
                    break
                continued = text[index:end].rstrip("\r").endswith("\\")
                index = end
                if not continued:
                    break
                line += 1
                index += 1
            continue
        at_line_start = False
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[index:])
        if raw:
            terminator = ")" + raw.group(1) + '"'
            end = text.find(terminator, index + raw.end())
            if end < 0:
                raise ScanError(path, line, "unterminated raw string")
            end += len(terminator)
            tokens.append(Token("string", text[index:end], line))
            line += text.count("\n", index, end)
            index = end
            continue
        quoted = re.match(r'(?:u8|u|U|L)?(["\'])', text[index:])
        if quoted:
            quote = quoted.group(1)
            end = index + quoted.end()
            while end < length and text[end] != quote:
                if text[end] == "\\":
                    end += 1
                if end < length and text[end] == "\n":
                    raise ScanError(path, line, "unterminated literal")
                end += 1
            if end >= length:
                raise ScanError(path, line, "unterminated literal")
            tokens.append(Token("string" if quote == '"' else "char", text[index:end + 1], line))
            index = end + 1
            continue
        word = re.match(r"[A-Za-z_][A-Za-z0-9_]*", text[index:])
        if word:
            tokens.append(Token("ident", word.group(0), line))
            index += word.end()
            continue
        number = re.match(r"[0-9][0-9A-Za-z_.']*", text[index:])
        if number:
            tokens.append(Token("number", number.group(0), line))
            index += number.end()
            continue
        if text.startswith("::", index):
            tokens.append(Token("punct", "::", line))
            index += 2
            continue
        tokens.append(Token("punct", char, line))
        index += 1
    return tokens


OPENERS = {"(": ")", "{": "}", "[": "]"}


def skip_balanced(tokens, index, path):
    """Index just past the bracket group that opens at tokens[index]."""
    stack = []
    while index < len(tokens):
        text = tokens[index].text if tokens[index].kind == "punct" else None
        if text in OPENERS:
            stack.append(OPENERS[text])
        elif text in (")", "}", "]"):
            if not stack or stack.pop() != text:
                raise ScanError(path, tokens[index].line, f"unbalanced '{text}'")
            if not stack:
                return index + 1
        index += 1
    raise ScanError(path, tokens[-1].line if tokens else 1, "unbalanced brackets at end of file")


def unquote(text):
    match = re.match(r'^(?:u8|u|U|L)?"(.*)"$', text, re.DOTALL)
    return match.group(1) if match else text


def parse_specifiers(tokens, open_index, path):
    """The specifiers between UCLASS( and ): a list of (key, value or None); nested groups (meta=(...)) are skipped."""
    close_index = skip_balanced(tokens, open_index, path) - 1
    specifiers = []
    group = []
    index = open_index + 1

    def flush():
        if not group:
            return
        key = group[0].text
        value = None
        if len(group) >= 3 and group[1].text == "=":
            value = "".join(unquote(token.text) if token.kind == "string" else token.text for token in group[2:])
        specifiers.append((key, value))

    while index < close_index:
        token = tokens[index]
        if token.kind == "punct" and token.text in OPENERS:
            end = skip_balanced(tokens, index, path)
            group.extend(tokens[index:end])
            index = end
            continue
        if token.kind == "punct" and token.text == ",":
            flush()
            group = []
        else:
            group.append(token)
        index += 1
    flush()
    return specifiers, close_index + 1


def parse_property(tokens, index, class_name, path):
    """The declaration after UPROPERTY(...): (C++ type, member name, line, index after the ';')."""
    start = index
    head = []
    terminator = None
    while index < len(tokens):
        token = tokens[index]
        if token.kind == "punct" and token.text == ";":
            break
        if token.kind == "punct" and token.text in OPENERS:
            # An initialiser in braces, an array bound or a parameter list ends the declarator.
            terminator = terminator or token.text
            index = skip_balanced(tokens, index, path)
            continue
        if token.kind == "punct" and token.text in ("=", ":"):
            terminator = terminator or token.text
        if terminator is None:
            head.append(token)
        index += 1
    else:
        raise ScanError(path, tokens[start].line, f"UPROPERTY in {class_name} without a declaration")
    if len(head) < 2 or head[-1].kind != "ident":
        raise ScanError(path, tokens[start].line, f"cannot read the UPROPERTY declaration in {class_name}")
    name = head[-1].text
    type_text = ""
    for token in head[:-1]:
        joins = token.text in ("::", "<", ">", ",", "*", "&") or type_text.endswith(("::", "<"))
        type_text += token.text if (joins or not type_text) else " " + token.text
    if terminator == ":":
        type_text += " (bit field)"
    elif terminator in ("(", "["):
        type_text += " (array or function)"
    return type_text, name, tokens[start].line, index + 1


def parse_function_name(tokens, index, class_name, path):
    """The name of the function declared after UFUNCTION(...): the word before its parameter list."""
    start = index
    while index < len(tokens):
        token = tokens[index]
        if token.kind == "punct" and token.text in (";", "{"):
            break
        if token.kind == "punct" and token.text == "(":
            if index > start and tokens[index - 1].kind == "ident":
                return tokens[index - 1].text, index
            break
        index += 1
    raise ScanError(path, tokens[start].line, f"cannot read the UFUNCTION declaration in {class_name}")


def scan_classes(tokens, path, module):
    """Every UCLASS in the token list with its config category and its Config properties."""
    classes = []
    index = 0
    while index < len(tokens):
        token = tokens[index]
        if not (token.kind == "ident" and token.text == "UCLASS" and index + 1 < len(tokens) and tokens[index + 1].text == "("):
            index += 1
            continue
        line = token.line
        specifiers, index = parse_specifiers(tokens, index + 1, path)
        if index >= len(tokens) or tokens[index].text not in ("class", "struct"):
            raise ScanError(path, line, "UCLASS must be followed by a class declaration")
        index += 1
        if index < len(tokens) and API_MACRO.match(tokens[index].text):
            index += 1
        if index >= len(tokens) or tokens[index].kind != "ident":
            raise ScanError(path, line, "UCLASS without a class name")
        cpp_name = tokens[index].text
        index += 1
        while index < len(tokens) and tokens[index].text != "{":
            if tokens[index].text == ";":
                raise ScanError(path, line, f"UCLASS {cpp_name} is only declared, not defined")
            index += 1
        if index >= len(tokens):
            raise ScanError(path, line, f"UCLASS {cpp_name} has no body")
        body_end = skip_balanced(tokens, index, path) - 1

        config_name = ""
        for key, value in specifiers:
            if key.lower() == "config":
                if not value:
                    raise ScanError(path, line, f"UCLASS {cpp_name}: 'config' needs a category (config=<Name>)")
                config_name = value

        properties = []
        functions = []
        body_index = index + 1
        while body_index < body_end:
            body_token = tokens[body_index]
            if body_token.kind == "punct" and body_token.text in OPENERS:
                # Nested types and function bodies are not the class's own members.
                body_index = skip_balanced(tokens, body_index, path)
                continue
            if body_token.kind == "ident" and body_token.text == "UPROPERTY" and tokens[body_index + 1].text == "(":
                property_specifiers, after = parse_specifiers(tokens, body_index + 1, path)
                type_text, name, property_line, body_index = parse_property(tokens, after, cpp_name, path)
                if any(key.lower() in ("config", "globalconfig") for key, _ in property_specifiers):
                    if type_text not in SUPPORTED_TYPES:
                        raise ScanError(path, property_line,
                                        f"Config property {cpp_name}::{name} has type '{type_text}'; "
                                        f"the stand-in's config system supports only {', '.join(SUPPORTED_TYPES)}")
                    if not config_name:
                        raise ScanError(path, property_line,
                                        f"Config property {cpp_name}::{name} in a UCLASS without config=<Name>")
                    properties.append((name, type_text))
                continue
            if body_token.kind == "ident" and body_token.text == "UFUNCTION" and tokens[body_index + 1].text == "(":
                _, after = parse_specifiers(tokens, body_index + 1, path)
                name, body_index = parse_function_name(tokens, after, cpp_name, path)
                functions.append(name)
                continue
            body_index += 1

        short_name = cpp_name[1:] if len(cpp_name) > 1 and cpp_name[0] in "UA" and cpp_name[1].isupper() else cpp_name
        classes.append({
            "cpp_name": cpp_name,
            "name": short_name,
            "package": f"/Script/{module}",
            "config": config_name,
            "properties": properties,
            "functions": functions,
        })
        index = body_end + 1
    return classes


def cpp_string(text):
    return 'TEXT("' + text.replace("\\", "\\\\").replace('"', '\\"') + '")'


def generate_source(module, reflected):
    lines = [
        f"// Generated by Tools/uht/uht.py from the headers of module {module}. Do not edit.",
        '#include "Standin/StandinReflection.h"',
        "",
        "#include <typeinfo>",
        "",
    ]
    for header, _ in reflected:
        lines.append(f'#include "{header}"')
    lines += [
        "",
        "namespace",
        "{",
        "\t// Reaches Config members of any access, as the engine's generated code may: access is not checked in an",
        "\t// explicit instantiation, and the friend it defines hands the member pointer to the tag's declaration.",
        "\ttemplate <typename Tag, typename Tag::Type Member>",
        "\tstruct TStandinMemberAccess",
        "\t{",
        "\t\tfriend typename Tag::Type StandinMemberPointer(Tag)",
        "\t\t{",
        "\t\t\treturn Member;",
        "\t\t}",
        "\t};",
    ]
    for _, classes in reflected:
        for info in classes:
            cpp_name = info["cpp_name"]
            for name, type_text in info["properties"]:
                tag = f"FStandinTag_{cpp_name}_{name}"
                lines += [
                    "",
                    f"\tstruct {tag}",
                    "\t{",
                    f"\t\tusing Type = {type_text} {cpp_name}::*;",
                    f"\t\tfriend Type StandinMemberPointer({tag});",
                    "\t};",
                    f"\ttemplate struct TStandinMemberAccess<{tag}, &{cpp_name}::{name}>;",
                ]
    for _, classes in reflected:
        for info in classes:
            cpp_name = info["cpp_name"]
            properties = info["properties"]
            lines.append("")
            if properties:
                lines.append(f"\tconst StandinReflection::FConfigProperty GStandinProperties_{cpp_name}[] =")
                lines.append("\t{")
                for name, type_text in properties:
                    tag = f"FStandinTag_{cpp_name}_{name}"
                    kind = SUPPORTED_TYPES[type_text]
                    lines.append(
                        f"\t\t{{ {cpp_string(name)}, StandinReflection::EConfigPropertyType::{kind}, "
                        f"[](UObject* Object) -> void* {{ return &(static_cast<{cpp_name}*>(Object)->*StandinMemberPointer({tag}())); }} }},")
                lines.append("\t};")
                property_list = f"GStandinProperties_{cpp_name}, {len(properties)}"
            else:
                property_list = "nullptr, 0"
            functions = info["functions"]
            if functions:
                lines.append(f"\tconst TCHAR* const GStandinFunctions_{cpp_name}[] = {{ "
                             + ", ".join(cpp_string(name) for name in functions) + " };")
                function_list = f"GStandinFunctions_{cpp_name}, {len(functions)}"
            else:
                function_list = "nullptr, 0"
            lines.append(
                f"\tconst StandinReflection::FClassRegistration GStandinRegistration_{cpp_name}(typeid({cpp_name}), "
                f"{{ {cpp_string(info['name'])}, {cpp_string(info['package'])}, {cpp_string(info['config'])}, {property_list}, "
                f"{function_list} }});")
    lines += ["}", ""]
    return "\n".join(lines)


def write_if_changed(path, text):
    try:
        with open(path, "r", encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as output:
        output.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True, help="module name; the script package is /Script/<module>")
    parser.add_argument("--include-dir", required=True, help="folder for the empty .generated.h headers")
    parser.add_argument("--source", required=True, help="the registration source to write")
    parser.add_argument("headers", nargs="*", help="the module's headers")
    arguments = parser.parse_args()

    reflected = []
    generated_headers = set()
    try:
        for header in sorted(set(os.path.abspath(path) for path in arguments.headers)):
            with open(header, "r", encoding="utf-8", errors="replace") as source:
                text = source.read()
            tokens = tokenize(text, header)
            classes = scan_classes(tokens, header, arguments.module)
            includes = GENERATED_INCLUDE.findall(text)
            generated_headers.update(includes)
            if classes:
                expected = os.path.splitext(os.path.basename(header))[0] + ".generated.h"
                if expected not in includes:
                    raise ScanError(header, 1, f"a header with a UCLASS must include \"{expected}\"")
                reflected.append((header.replace("\\", "/"), classes))
    except (ScanError, OSError) as error:
        print(error, file=sys.stderr)
        return 1

    for name in sorted(generated_headers):
        write_if_changed(os.path.join(arguments.include_dir, name),
                         "#pragma once\n\n// Empty on purpose: the stand-in's reflection macros expand to nothing.\n")
    write_if_changed(arguments.source, generate_source(arguments.module, reflected))
    return 0


if __name__ == "__main__":
    sys.exit(main())

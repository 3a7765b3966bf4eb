#!/usr/bin/env python3
"""Tests of function_lengths.py: which braces open a function, what it is named, and which lines it spans."""

import io
import os
import tempfile
import unittest
from contextlib import redirect_stdout

import function_lengths

# Each case: a source text and the functions expected in it as (name, first line, last line).
CASES = [
    ("house style, a lambda, braces in a comment, a string and a character",
     "void Run(int32 A)\n"             # 1
     "{\n"                             # 2
     "\t// } not a brace\n"            # 3
     "\tauto Call = [A](int32 B)\n"    # 4
     "\t{\n"                           # 5
     "\t\treturn A + B;\n"             # 6
     "\t};\n"                          # 7
     "\tLog(TEXT(\"}}\"), '{');\n"     # 8
     "\tif (A)\n"                      # 9
     "\t{\n"                           # 10
     "\t}\n"                           # 11
     "}\n",                            # 12
     [("Run", 1, 12)]),
    ("a signature over several lines starts at the name",
     "TArray<FString>\n"
     "\tFKolvexThing::List(\n"
     "\t\tconst FString& A,\n"
     "\t\tint32 B) const\n"
     "{\n"
     "\treturn {};\n"
     "}\n",
     [("FKolvexThing::List", 2, 7)]),
    ("a constructor's initializer list with a braced member",
     "FKolvexA::FKolvexA(int32 InA)\n"
     "\t: A(InA)\n"
     "\t, B{InA, 2}\n"
     "{\n"
     "\tInit();\n"
     "}\n"
     "FKolvexA::~FKolvexA()\n"
     "{\n"
     "}\n",
     [("FKolvexA::FKolvexA", 1, 6), ("FKolvexA::~FKolvexA", 7, 9)]),
    ("class bodies and named namespaces prefix the name, an anonymous namespace does not",
     "namespace KolvexOuter\n"
     "{\n"
     "\tstruct FKolvexB : public FKolvexBase\n"
     "\t{\n"
     "\tpublic:\n"
     "\t\tint32 Get() const override { return 1; }\n"
     "\t\tvoid Set(int32 In);\n"
     "\t};\n"
     "\tvoid Free()\n"
     "\t{\n"
     "\t}\n"
     "}\n"
     "namespace\n"
     "{\n"
     "\tbool Helper() { return true; }\n"
     "}\n"
     "void KolvexOuter::FKolvexB::Set(int32 In)\n"
     "{\n"
     "}\n",
     [("KolvexOuter::FKolvexB::Get", 6, 6), ("KolvexOuter::Free", 9, 11), ("Helper", 15, 15),
      ("KolvexOuter::FKolvexB::Set", 17, 19)]),
    ("tables, lambdas at file level, enums and preprocessor lines are no functions",
     "#define KOLVEX_OPEN {\n"
     "static const TMap<FString, int32> Table = {\n"
     "\t{ TEXT(\"a\"), 1 },\n"
     "};\n"
     "static auto Twice = [](int32 A)\n"
     "{\n"
     "\treturn A * 2;\n"
     "};\n"
     "enum class EKolvexC : uint8\n"
     "{\n"
     "\tA,\n"
     "};\n"
     "IMPLEMENT_MODULE(FKolvexModule, Kolvex)\n"
     "int32 After()\n"
     "{\n"
     "\treturn 0;\n"
     "}\n",
     [("After", 14, 17)]),
    ("a raw string, a trailing return type, an operator and a template's qualifier",
     "const TCHAR* Json()\n"
     "{\n"
     "\treturn TEXT(R\"x({ \"a\": \"}\" })x\");\n"
     "}\n"
     "auto Sum(int32 A) -> int32\n"
     "{\n"
     "\treturn A;\n"
     "}\n"
     "bool operator==(const FKolvexA& L, const FKolvexA& R)\n"
     "{\n"
     "\treturn true;\n"
     "}\n"
     "template <typename T>\n"
     "void TKolvexBox<T>::Put(T In)\n"
     "{\n"
     "}\n",
     [("Json", 1, 4), ("Sum", 5, 8), ("operator==", 9, 12), ("TKolvexBox::Put", 14, 16)]),
]


class ScanTest(unittest.TestCase):
    def test_cases(self):
        for label, text, expected in CASES:
            with self.subTest(label):
                found = [(function.name, function.first_line, function.last_line)
                         for function in function_lengths.scan("Sample.cpp", text)]
                self.assertEqual(expected, found)

    def test_lists_the_longest_first_and_leaves_the_excluded_folder_out(self):
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "Archive"))
            os.makedirs(os.path.join(folder, "Tests"))
            with open(os.path.join(folder, "Archive", "A.cpp"), "w") as source:
                source.write("void Short()\n{\n}\nvoid Long()\n{\n\tA();\n\tB();\n}\n")
            with open(os.path.join(folder, "Tests", "T.cpp"), "w") as source:
                source.write("void Check()\n{\n\n\n\n\n\n\n\n}\n")
            output = io.StringIO()
            with redirect_stdout(output):
                status = function_lengths.main([folder, "--exclude", "Tests", "--top", "1"])
        self.assertEqual(0, status)
        lines = output.getvalue().splitlines()
        self.assertEqual(["5  Archive/A.cpp:4  Long", "2 functions, median 4 lines, longest 5 (over 60: 0, over 100: 0)"],
                         [line.strip() for line in lines])


if __name__ == "__main__":
    unittest.main()

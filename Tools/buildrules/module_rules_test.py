#!/usr/bin/env python3
"""Tests of module_rules.py on a small module: each case changes one side and expects the difference named."""

import unittest

import module_rules

BUILD_CS = r'''
using UnrealBuildTool;

public class Sample : ModuleRules
{
	public Sample(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;
		PublicDependencyModuleNames.AddRange(new string[] { "Core" });
		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"Json", // a comment "Slate" is no dependency
				"LibArchive",
			});
		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");
		PublicSystemLibraries.Add("Advapi32.lib");
		PublicDefinitions.Add("SAMPLE_HOST=\"example.test\"");
	}
}
'''

DUMP = "\n".join([
    "LINK_LIBRARIES\tCore",
    "LINK_LIBRARIES\tJson",
    "LINK_LIBRARIES\tWindowsPlatform",
    "LINK_LIBRARIES\tOpenSSL::Crypto",
    "LINK_LIBRARIES\tPkgConfig::LIBARCHIVE",
    "INTERFACE_LINK_LIBRARIES\tCore",
    "INTERFACE_LINK_LIBRARIES\tWindowsPlatform",
    "COMPILE_DEFINITIONS\tSAMPLE_API=",
    "COMPILE_DEFINITIONS\tSAMPLE_HOST=\"example.test\"",
    "INTERFACE_COMPILE_DEFINITIONS\tSAMPLE_API=",
    "INTERFACE_COMPILE_DEFINITIONS\tSAMPLE_HOST=\"example.test\"",
    "ENGINE_MODULE\tCore",
    "ENGINE_MODULE\tJson",
    "ENGINE_MODULE\tHTTP",
    "ENGINE_MODULE\tWindowsPlatform",
]) + "\n"

PLUGIN_MODULES = {"Sample", "LibArchive"}


def compare(build_cs=BUILD_CS, dump=DUMP):
    return module_rules.compare(build_cs, dump, "Sample", PLUGIN_MODULES)


class ModuleRulesTest(unittest.TestCase):
    def test_agreeing_descriptions_pass(self):
        self.assertEqual(compare(), [])

    def test_each_difference_is_named(self):
        cases = [
            ("an engine module in Build.cs only",
             BUILD_CS.replace('"Json",', '"Json", "HTTP",'), DUMP,
             "dependency HTTP: private in Build.cs, missing from CMake"),
            ("an engine module in CMake only",
             BUILD_CS, DUMP + "LINK_LIBRARIES\tHTTP\n",
             "dependency HTTP: private in CMake, missing from Build.cs"),
            ("a module public on one side, private on the other",
             BUILD_CS, DUMP + "INTERFACE_LINK_LIBRARIES\tJson\n",
             "dependency Json: private in Build.cs, public in CMake"),
            ("a paired library missing from CMake",
             BUILD_CS, DUMP.replace("LINK_LIBRARIES\tPkgConfig::LIBARCHIVE\n", ""),
             "dependency LibArchive: private in Build.cs, missing from CMake"),
            ("a system library missing from Build.cs",
             BUILD_CS.replace('PublicSystemLibraries.Add("Advapi32.lib");', ""), DUMP,
             "dependency Advapi32.lib: public in CMake, missing from Build.cs"),
            ("a library that nothing pairs",
             BUILD_CS, DUMP + "LINK_LIBRARIES\tThreads::Threads\n",
             "CMake: Threads::Threads is neither an engine module nor paired"),
            ("a definition with another value",
             BUILD_CS, DUMP.replace('"example.test"', '"other.test"'),
             'definition SAMPLE_HOST="example.test": public in Build.cs, missing from CMake'),
            ("a definition private in CMake",
             BUILD_CS, DUMP.replace('INTERFACE_COMPILE_DEFINITIONS\tSAMPLE_HOST="example.test"\n', ""),
             'definition SAMPLE_HOST="example.test": public in Build.cs, private in CMake'),
            ("a module that exists nowhere",
             BUILD_CS.replace('"LibArchive",', '"LibArchive", "Nowhere",'), DUMP,
             "dependency Nowhere: neither an engine module nor a module of the plugin"),
            ("a list the comparison cannot read",
             BUILD_CS.replace("PCHUsage", 'PrivateIncludePathModuleNames.Add("HTTP");\nPCHUsage'), DUMP,
             "Build.cs: PrivateIncludePathModuleNames is not compared"),
            ("a rule under a condition",
             BUILD_CS.replace('PublicSystemLibraries.Add("Advapi32.lib");',
                              'if (Target.Platform == UnrealTargetPlatform.Win64) { PublicSystemLibraries.Add("Advapi32.lib"); }'),
             DUMP, "Build.cs: conditional rules are not compared"),
        ]
        for name, build_cs, dump, expected in cases:
            with self.subTest(name):
                problems = compare(build_cs, dump)
                self.assertTrue(any(expected in problem for problem in problems), problems)


if __name__ == "__main__":
    unittest.main()

#include "ExtractionTestSupport.h"
#include "Archive/KolvexArchiveExtractor.h"

#include "HAL/PlatformProcess.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

// The path rules on their own: what an archive entry path may become below the staging folder. The installer
// applies the same sanitiser to package paths, so these hold beyond extraction.

TEST(KolvexExtractionPaths, SanitizerRefusesEveryWayOutAndEveryNameWindowsRefuses)
{
	const TCHAR* const Refused[] = {
		TEXT(""), TEXT("."), TEXT("./"), TEXT("/"), TEXT("//"),
		TEXT("../evil.txt"), TEXT("a/../../b"), TEXT("a/.."), TEXT(".."), TEXT("a\\..\\..\\b"),
		TEXT("/etc/x"), TEXT("\\etc\\x"), TEXT("\\\\server\\share\\x"), TEXT("C:/x"), TEXT("C:x"),
		TEXT("a/CON"), TEXT("a/nul.txt"), TEXT("aux"), TEXT("Content/LPT1.tar.gz"), TEXT("a/CON .txt"),
		TEXT("a/b."), TEXT("a/b "), TEXT("a./b"), TEXT("..."), TEXT("a/b.txt "),
		TEXT("a\tb"), TEXT("a/b|c"), TEXT("a\"b"), TEXT("a*b"), TEXT("a<b"), TEXT("a>b"), TEXT("a?b"),
		TEXT("readme.txt:stream"), TEXT("a\x01" "b"), TEXT("a\x1f" "b"),
	};
	for (const TCHAR* Path : Refused)
	{
		EXPECT_EQ(FKolvexArchiveExtractor::SanitizeRelativePath(Path), FString()) << "'" << FString(Path) << "'";
	}
	// A NUL inside the name, which a C string would cut short.
	FString WithNul = TEXT("ab");
	WithNul[1] = 0;
	EXPECT_EQ(FKolvexArchiveExtractor::SanitizeRelativePath(WithNul), FString());
}

TEST(KolvexExtractionPaths, SanitizerNormalisesSafePaths)
{
	const TCHAR* const Cases[][2] = {
		{TEXT("a\\b\\c.txt"), TEXT("a/b/c.txt")},
		{TEXT("./a//b.txt"), TEXT("a/b.txt")},
		{TEXT("a/b/"), TEXT("a/b")},
		{TEXT("a/./b"), TEXT("a/b")},
		{TEXT("My Pack/Content/A.uasset"), TEXT("My Pack/Content/A.uasset")},
		{TEXT("..a/b..c/.hidden"), TEXT("..a/b..c/.hidden")},
		{TEXT("COM10/CONSOLE/NULL.txt"), TEXT("COM10/CONSOLE/NULL.txt")},
		{TEXT("设计稿/模型.fbx"), TEXT("设计稿/模型.fbx")},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FKolvexArchiveExtractor::SanitizeRelativePath(Case[0]), FString(Case[1])) << FString(Case[0]);
	}
}

TEST(KolvexExtractionPaths, ReservedNamesIgnoreCaseAndExtension)
{
	const TCHAR* const Reserved[] = {TEXT("con"), TEXT("CON"), TEXT("Aux.txt"), TEXT("LPT1.tar.gz"), TEXT("nul"),
		TEXT("prn.x"), TEXT("COM1"), TEXT("com9.bin"), TEXT("lpt9"), TEXT("CON .txt")};
	for (const TCHAR* Name : Reserved)
	{
		EXPECT_TRUE(FKolvexArchiveExtractor::IsReservedName(Name)) << FString(Name);
	}
	const TCHAR* const Allowed[] = {TEXT("COM10"), TEXT("CONSOLE"), TEXT("NULL"), TEXT("COM0"), TEXT("LPT"),
		TEXT("xcon"), TEXT(""), TEXT(".con"), TEXT("AUXILIARY.txt")};
	for (const TCHAR* Name : Allowed)
	{
		EXPECT_FALSE(FKolvexArchiveExtractor::IsReservedName(Name)) << FString(Name);
	}
}

TEST(KolvexExtractionPaths, FullDirectoryIsAbsoluteWithoutTrailingSlash)
{
	const FString Base = FPaths::ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()));
	const FString Full = FKolvexArchiveExtractor::MakeFullDirectory(TEXT("stage/sub/"));
	EXPECT_FALSE(FPaths::IsRelative(Full)) << Full;
	EXPECT_TRUE(Full.EndsWith(TEXT("/stage/sub"))) << Full;
	EXPECT_TRUE(FPaths::IsSamePath(Full, FPaths::Combine(Base, TEXT("stage/sub")))) << Full;

	EXPECT_EQ(FKolvexArchiveExtractor::MakeFullDirectory(TEXT("/tmp/a/b/../c/")), FString(TEXT("/tmp/a/c")));
	EXPECT_EQ(FKolvexArchiveExtractor::MakeFullDirectory(TEXT("/tmp\\a\\c")), FString(TEXT("/tmp/a/c")));
}

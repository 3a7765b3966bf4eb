#include "CoreMinimal.h"
#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include <wincred.h>
// Inside the bracket Windows' own TRUE and FALSE are there.
static constexpr int StandinTrueInBracket = TRUE;
static constexpr int StandinFalseInBracket = FALSE;
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

#include <cstring>

// What a name reads as after the Windows headers: its W form while the text macro is defined, itself otherwise.
#define STANDIN_EXPANDED_TEXT(Name) #Name
#define STANDIN_EXPANDED(Name) STANDIN_EXPANDED_TEXT(Name)
#define STANDIN_NAME_ROW(Name) { #Name, STANDIN_EXPANDED(Name) }

namespace
{
	struct FNameRow
	{
		const char* Name;
		const char* Expanded;
	};
}

// The text functions map to their W form after the engine's way in, whether or not the stand-in declares them.
TEST(WindowsTextMacros, PlainNamesReadAsTheWForm)
{
	const FNameRow Rows[] = {
		STANDIN_NAME_ROW(GetTempPath),
		STANDIN_NAME_ROW(GetModuleFileName),
		STANDIN_NAME_ROW(CreateFile),
		STANDIN_NAME_ROW(GetFullPathName),
		STANDIN_NAME_ROW(LoadLibrary),
		STANDIN_NAME_ROW(FindFirstFile),
		STANDIN_NAME_ROW(MoveFileEx),
		STANDIN_NAME_ROW(CredRead),
		STANDIN_NAME_ROW(CredWrite),
	};
	for (const FNameRow& Row : Rows)
	{
		EXPECT_EQ(std::string(Row.Name) + "W", Row.Expanded) << Row.Name;
	}
}

// The names the engine takes back after windows.h (they would rewrite its own members) are plain again.
TEST(WindowsTextMacros, EngineNamesAreTakenBack)
{
	const FNameRow Rows[] = {
		STANDIN_NAME_ROW(DeleteFile),
		STANDIN_NAME_ROW(MoveFile),
		STANDIN_NAME_ROW(CopyFile),
		STANDIN_NAME_ROW(CreateDirectory),
		STANDIN_NAME_ROW(GetFileAttributes),
		STANDIN_NAME_ROW(GetEnvironmentVariable),
		STANDIN_NAME_ROW(GetTempFileName),
		STANDIN_NAME_ROW(GetCommandLine),
	};
	for (const FNameRow& Row : Rows)
	{
		EXPECT_STREQ(Row.Name, Row.Expanded);
	}
}

// A name of ours that is a text function's plain name is rewritten where it is declared, as on Windows: a member
// declared as GetTempPath is GetTempPathW, and a definition written "GetTempPath" outside these headers would not match it.
namespace StandinScratch
{
	struct FRewritten
	{
		static int GetTempPath() { return 1; }
	};
}

TEST(WindowsTextMacros, DeclarationsAreRewritten)
{
	EXPECT_EQ(1, StandinScratch::FRewritten::GetTempPathW());
}

// The bracket's end takes TRUE and FALSE away, as the engine's does: code after it compares Windows results with 0.
TEST(WindowsTextMacros, TrueAndFalseOnlyInsideTheBracket)
{
	EXPECT_EQ(StandinTrueInBracket, 1);
	EXPECT_EQ(StandinFalseInBracket, 0);
	const FNameRow Rows[] = {
		STANDIN_NAME_ROW(TRUE),
		STANDIN_NAME_ROW(FALSE),
	};
	for (const FNameRow& Row : Rows)
	{
		EXPECT_STREQ(Row.Name, Row.Expanded);
	}
}

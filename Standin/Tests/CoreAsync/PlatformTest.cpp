/*
 * Checks the platform layer: launches, command-line splitting, folders, disk space, switch parsing
 * and application state. Most launch tests go through a recorder: while recording is on, LaunchURL
 * and CreateProc add to one shared list instead of starting anything, and the tests read it back
 * with GetRecords. They therefore clear the list before launching and again when done. RunForReal
 * is the exception and turns recording off just long enough to start one process. Environment
 * variables, the forced free space and the language are shared in the same way, so the tests that
 * change them set them back.
 */
#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Internationalization.h"
#include "Misc/App.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Standin/StandinDiskSpace.h"
#include "Standin/StandinLaunch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
	// Compares with case, because the == of FString ignores it. A mismatch does not stop the test,
	// so the caller's later checks still run.
	void ExpectExact(const FString& Actual, const TCHAR* Expected)
	{
		EXPECT_TRUE(Actual.Equals(Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Actual) << " != " << TCHAR_TO_UTF8(Expected);
	}

	/** Runs a program for real and returns its exit code (-1 when it did not start). */
	int32 RunForReal(const TCHAR* Program, const TCHAR* Parms)
	{
		// Recording is off for this one call only. It is turned on again before the handle is
		// looked at, so the early return below cannot leave later tests launching real programs.
		StandinLaunch::SetRecording(false);
		FProcHandle Handle = FPlatformProcess::CreateProc(Program, Parms, false, true, true, nullptr, 0, nullptr, nullptr);
		StandinLaunch::SetRecording(true);
		// A program that could not start has nothing to wait for, read or close.
		if (!Handle.IsValid())
		{
			return -1;
		}
		// The order matters: the exit code is final only once the process has ended, and closing
		// resets the handle that the other two calls need.
		FPlatformProcess::WaitForProc(Handle);
		int32 Code = -1;
		EXPECT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &Code));
		FPlatformProcess::CloseProc(Handle);
		return Code;
	}
}

TEST(Platform, LaunchesAreRecordedByDefault)
{
	// Stops here if recording is off, since the calls below would otherwise be real launches.
	ASSERT_TRUE(StandinLaunch::IsRecording());
	StandinLaunch::ClearRecords();
	// Starts non-empty so that the check after the launch shows LaunchURL clearing it.
	FString Error = TEXT("stale");
	FPlatformProcess::LaunchURL(TEXT("https://example.invalid/a?b=1&c=$(touch x)"), nullptr, &Error);
	EXPECT_TRUE(Error.IsEmpty());
	uint32 ProcessId = 99;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/opt/Editor"), TEXT("\"/p q/My Project.uproject\" -skipcompile"), true, false, false, &ProcessId, 0, TEXT("/w"), nullptr);
	EXPECT_TRUE(Handle.IsValid());
	// A recorded launch hands out a valid handle with no running process behind it, so code that
	// polls the handle sees a process that has already ended.
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Handle));

	// This is a copy of the list at this moment. bClosed stays false in it after CloseProc, which
	// is why the last checks fetch the records again.
	const TArray<StandinLaunch::FRecord> Records = StandinLaunch::GetRecords();
	ASSERT_EQ(Records.Num(), 2);
	EXPECT_EQ(Records[0].Kind, StandinLaunch::EKind::Url);
	ExpectExact(Records[0].Target, TEXT("https://example.invalid/a?b=1&c=$(touch x)"));
	EXPECT_EQ(Records[1].Kind, StandinLaunch::EKind::Process);
	ExpectExact(Records[1].Target, TEXT("/opt/Editor"));
	ASSERT_EQ(Records[1].Arguments.Num(), 2);
	// The quotes hold the path with its space together and are then dropped, which leaves two
	// arguments rather than three.
	ExpectExact(Records[1].Arguments[0], TEXT("/p q/My Project.uproject"));
	ExpectExact(Records[1].Arguments[1], TEXT("-skipcompile"));
	ExpectExact(Records[1].WorkingDirectory, TEXT("/w"));
	EXPECT_TRUE(Records[1].bDetached);
	EXPECT_EQ(Records[1].Handle, Handle.Get());
	EXPECT_FALSE(Records[1].bClosed);

	// Closing the handle of a recorded launch is recorded too, and resets the handle as for a real process.
	FPlatformProcess::CloseProc(Handle);
	EXPECT_FALSE(Handle.IsValid());
	EXPECT_TRUE(StandinLaunch::GetRecords()[1].bClosed);
	StandinLaunch::ClearRecords();
	EXPECT_EQ(StandinLaunch::GetRecords().Num(), 0);
}

// The address goes into the command line without quotes of its own, so blanks and quotes inside it
// decide how many arguments the browser gets.
TEST(Platform, LaunchedAddressesArePastedUnquotedIntoTheBrowserCommand)
{
	struct FCase
	{
		const TCHAR* Url;
		const TCHAR* Parms;
		TArray<FString> Expected;
	};
	// In the fourth case the quote after the slash opens a quoted part, so the blanks around --x
	// are plain text and one argument results. In the third case nothing protects the blank, and
	// --new-window becomes a second argument. Trailing blanks add no argument, and neither do null
	// or empty Parms.
	const FCase Cases[] = {
		{ TEXT("https://a.example/p?q=1&r=%20%22"), nullptr, { TEXT("https://a.example/p?q=1&r=%20%22") } },
		{ TEXT("https://a.example/%1"), nullptr, { TEXT("https://a.example/%1") } },
		{ TEXT("https://a.example/ --new-window"), nullptr, { TEXT("https://a.example/"), TEXT("--new-window") } },
		{ TEXT("https://a.example/\" --x \""), nullptr, { TEXT("https://a.example/ --x ") } },
		{ TEXT("https://a.example/\"x\"\t-y"), nullptr, { TEXT("https://a.example/x"), TEXT("-y") } },
		{ TEXT("https://a.example/  "), TEXT(""), { TEXT("https://a.example/") } },
		{ TEXT("https://a.example/"), TEXT("-private"), { TEXT("https://a.example/"), TEXT("-private") } },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Url));
		// Cleared for each case so that record 0 belongs to this address.
		StandinLaunch::ClearRecords();
		FPlatformProcess::LaunchURL(Case.Url, Case.Parms, nullptr);
		const TArray<StandinLaunch::FRecord> Records = StandinLaunch::GetRecords();
		ASSERT_EQ(Records.Num(), 1);
		// The program path has a space and is therefore quoted itself. It appears in CommandLine
		// but is not counted in Arguments.
		EXPECT_TRUE(Records[0].CommandLine.StartsWith(TEXT("\"C:\\Program Files\\Browser\\browser.exe\" "), ESearchCase::CaseSensitive))
			<< TCHAR_TO_UTF8(*Records[0].CommandLine);
		ASSERT_EQ(Records[0].Arguments.Num(), Case.Expected.Num());
		for (int32 Index = 0; Index < Case.Expected.Num(); ++Index)
		{
			ExpectExact(Records[0].Arguments[Index], *Case.Expected[Index]);
		}
	}
	StandinLaunch::ClearRecords();
}

TEST(Platform, CommandLineSplitsByTheWindowsRules)
{
	struct FCase
	{
		const TCHAR* Parms;
		TArray<FString> Expected;
	};
	// Backslashes are special only in front of a quote: a\\b keeps both, while in "a\\" the pair
	// becomes one backslash and the quote still closes. A doubled quote inside a quoted part gives
	// one quote character. Empty text gives no arguments, but a bare pair of quotes gives one
	// empty argument.
	const FCase Cases[] = {
		{ TEXT(""), {} },
		{ TEXT("  a  b\tc "), { TEXT("a"), TEXT("b"), TEXT("c") } },
		{ TEXT("\"a b\" c"), { TEXT("a b"), TEXT("c") } },
		{ TEXT("a\"b c\"d"), { TEXT("ab cd") } },
		{ TEXT("\"\""), { TEXT("") } },
		{ TEXT("a\\\\b"), { TEXT("a\\\\b") } },
		{ TEXT("\"a\\\"b\""), { TEXT("a\"b") } },
		{ TEXT("\"a\\\\\" b"), { TEXT("a\\"), TEXT("b") } },
		{ TEXT("\"say \"\"hi\"\"\""), { TEXT("say \"hi\"") } },
		{ TEXT("$(rm -rf x);`y`"), { TEXT("$(rm"), TEXT("-rf"), TEXT("x);`y`") } },
	};
	for (const FCase& Case : Cases)
	{
		const TArray<FString> Actual = StandinLaunch::SplitCommandLine(Case.Parms);
		ASSERT_EQ(Actual.Num(), Case.Expected.Num()) << TCHAR_TO_UTF8(Case.Parms);
		for (int32 Index = 0; Index < Actual.Num(); ++Index)
		{
			ExpectExact(Actual[Index], *Case.Expected[Index]);
		}
	}
}

TEST(Platform, RealProcessesGetAnArgumentVectorNotAShell)
{
	// test(1) compares its arguments: "a b" stays one argument, and shell syntax is plain text.
	EXPECT_EQ(RunForReal(TEXT("/usr/bin/test"), TEXT("\"a b\" = \"a b\"")), 0);
	// Exit code 1 means the comparison ran and was false. Had "a b" been split in two, test would
	// report a usage error with a higher code.
	EXPECT_EQ(RunForReal(TEXT("/usr/bin/test"), TEXT("\"a b\" = a")), 1);
	EXPECT_EQ(RunForReal(TEXT("/usr/bin/test"), TEXT("\"$(echo x)\" = \"$(echo x)\"")), 0);
	// The -1 comes from RunForReal's invalid-handle path, not from a process.
	EXPECT_EQ(RunForReal(TEXT("/no/such/program"), TEXT("")), -1);
}

TEST(Platform, FoldersFollowTheEnvironment)
{
	// Saved first because the whole process shares these variables.
	const FString OldDataHome = FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_DATA_HOME"));
	const FString OldHome = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));

	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_DATA_HOME"), TEXT("/tmp/standin-data"));
	ExpectExact(FPlatformProcess::UserSettingsDir(), TEXT("/tmp/standin-data/"));
	// A relative XDG_DATA_HOME is passed over, and the folder is built from HOME instead.
	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_DATA_HOME"), TEXT("relative/ignored"));
	FPlatformMisc::SetEnvironmentVar(TEXT("HOME"), TEXT("/tmp/standin-home"));
	ExpectExact(FPlatformProcess::UserSettingsDir(), TEXT("/tmp/standin-home/.local/share/"));
	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_DATA_HOME"), TEXT(""));
	EXPECT_TRUE(FPlatformMisc::GetEnvironmentVariable(TEXT("XDG_DATA_HOME")).IsEmpty());
	ExpectExact(FPlatformProcess::UserSettingsDir(), TEXT("/tmp/standin-home/.local/share/"));
	ExpectExact(FPlatformProcess::UserDir(), TEXT("/tmp/standin-home/Documents/"));

	// An empty saved value works here too: as just checked, an empty XDG_DATA_HOME falls back to
	// the home folder.
	FPlatformMisc::SetEnvironmentVar(TEXT("XDG_DATA_HOME"), *OldDataHome);
	FPlatformMisc::SetEnvironmentVar(TEXT("HOME"), *OldHome);

	const FString BaseDir = FPlatformProcess::BaseDir();
	EXPECT_TRUE(BaseDir.StartsWith(TEXT("/")) && BaseDir.EndsWith(TEXT("/")));
	EXPECT_TRUE(FString(FPlatformProcess::ExecutablePath()).StartsWith(BaseDir));
	// The subdirectory is Win64 even though the reported system is Linux.
	ExpectExact(FPlatformProcess::GetBinariesSubdirectory(), TEXT("Win64"));
	EXPECT_TRUE(FPlatformMisc::GetOSVersion().StartsWith(TEXT("Linux ")));
}

TEST(Platform, DiskSpaceAndItsOverride)
{
	uint64 Total = 0;
	uint64 Free = 0;
	ASSERT_TRUE(FPlatformMisc::GetDiskTotalAndFreeSpace(TEXT("/"), Total, Free));
	EXPECT_GT(Total, 0u);
	EXPECT_LE(Free, Total);
	EXPECT_FALSE(FPlatformMisc::GetDiskTotalAndFreeSpace(TEXT("/no/such/folder"), Total, Free));

	// Only the free figure is forced; the call still has to succeed for the given path.
	StandinDiskSpace::SetForcedFreeBytes(1234);
	ASSERT_TRUE(FPlatformMisc::GetDiskTotalAndFreeSpace(TEXT("/"), Total, Free));
	EXPECT_EQ(Free, 1234u);
	StandinDiskSpace::ClearForcedFreeBytes();
	ASSERT_TRUE(FPlatformMisc::GetDiskTotalAndFreeSpace(TEXT("/"), Total, Free));
	// Relies on the real free space not being exactly 1234 bytes.
	EXPECT_NE(Free, 1234u);
}

TEST(Platform, ParseSwitchesAndValues)
{
	const TCHAR* Line = TEXT("Project.uproject -ExecCmds=\"Automation RunTests A+B; Quit\" -TestExit=\"Automation Test Queue Empty\" -unattended -abslog=/x/y.log -Count=12 -NotAParam=\"-nopause\"");
	EXPECT_TRUE(FParse::Param(Line, TEXT("unattended")));
	EXPECT_TRUE(FParse::Param(Line, TEXT("UNATTENDED")));
	// TestExit carries a value, so it is not a bare switch. The next two are refused because
	// -nopause sits inside a quoted value and "attended" is only the tail of a longer switch.
	EXPECT_FALSE(FParse::Param(Line, TEXT("TestExit")));
	EXPECT_FALSE(FParse::Param(Line, TEXT("nopause")));
	EXPECT_FALSE(FParse::Param(Line, TEXT("attended")));

	FString Value;
	ASSERT_TRUE(FParse::Value(Line, TEXT("ExecCmds="), Value));
	ExpectExact(Value, TEXT("Automation RunTests A+B; Quit"));
	ASSERT_TRUE(FParse::Value(Line, TEXT("-abslog="), Value));
	ExpectExact(Value, TEXT("/x/y.log"));
	int32 Count = 0;
	ASSERT_TRUE(FParse::Value(Line, TEXT("count="), Count));
	EXPECT_EQ(Count, 12);
	EXPECT_FALSE(FParse::Value(Line, TEXT("Missing="), Value));
	// An unquoted value ends at a comma by default; passing false as the last argument keeps the
	// whole "a,b".
	ASSERT_TRUE(FParse::Value(TEXT("-List=a,b"), TEXT("List="), Value));
	ExpectExact(Value, TEXT("a"));
	ASSERT_TRUE(FParse::Value(TEXT("-List=a,b"), TEXT("List="), Value, false));
	ExpectExact(Value, TEXT("a,b"));

	const TCHAR* Stream = TEXT("  Automation   RunTests Kolvex.Auth");
	// Command takes the address of Stream and moves it past the matched word, so the Token call
	// below starts at RunTests.
	EXPECT_TRUE(FParse::Command(&Stream, TEXT("automation")));
	FString Token;
	ASSERT_TRUE(FParse::Token(Stream, Token, false));
	ExpectExact(Token, TEXT("RunTests"));
}

TEST(Platform, ApplicationState)
{
	FCommandLine::Set(TEXT("Some.uproject -Unattended"));
	EXPECT_TRUE(FApp::IsUnattended());
	// The answer must follow the newest command line rather than stay at the first result.
	FCommandLine::Set(TEXT("Some.uproject"));
	EXPECT_FALSE(FApp::IsUnattended());

	FApp::SetProjectName(TEXT("KolvexDev"));
	ExpectExact(FApp::GetProjectName(), TEXT("KolvexDev"));

	FInternationalization& I18n = FInternationalization::Get();
	ExpectExact(I18n.GetCurrentLanguage()->GetName(), TEXT("en"));
	EXPECT_TRUE(I18n.SetCurrentLanguage(TEXT("zh-Hans")));
	ExpectExact(I18n.GetCurrentLanguage()->GetName(), TEXT("zh-Hans"));
	// A refused culture name leaves the current language as it was.
	EXPECT_FALSE(I18n.SetCurrentLanguage(TEXT("not a culture")));
	ExpectExact(I18n.GetCurrentLanguage()->GetName(), TEXT("zh-Hans"));
	EXPECT_TRUE(I18n.SetCurrentLanguage(TEXT("en")));
}

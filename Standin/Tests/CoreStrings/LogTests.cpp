#include "CoreGlobals.h"
#include "CoreStringsTestUtils.h"
#include "HAL/PlatformOutputDevices.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/FeedbackContext.h"
#include "Misc/OutputDeviceError.h"
#include "Standin/StandinLog.h"
#include "StandinTestTemp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogStringsTest, Log, All);

namespace
{
	/** A fresh temporary folder per test, and a log file in it that is closed again afterwards. */
	class FLogFileTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Folder = StandinTestTemp::MakeFolder("standin-log");
			ASSERT_FALSE(Folder.empty());
		}

		void TearDown() override
		{
			StandinLog::CloseLogFile();
			GFrameCounter = SavedFrameCounter;
			if (!Folder.empty())
			{
				std::error_code Ignored;
				std::filesystem::remove_all(Folder, Ignored);
			}
		}

		FString PathOf(const char* Name) const
		{
			return FString(UTF8_TO_TCHAR((Folder + "/" + Name).c_str()));
		}

		static std::vector<std::string> ReadLines(const FString& Path)
		{
			std::ifstream File(TCHAR_TO_UTF8(*Path), std::ios::binary);
			std::stringstream Contents;
			Contents << File.rdbuf();
			std::vector<std::string> Lines;
			std::string Line;
			while (std::getline(Contents, Line))
			{
				Lines.push_back(Line);
			}
			return Lines;
		}

		std::string Folder;
		const uint64 SavedFrameCounter = GFrameCounter;
	};

	/** The line without its "[YYYY.MM.DD-HH.MM.SS:mmm]" stamp; "<no stamp>" when the stamp is malformed. */
	std::string AfterStamp(const std::string& Line)
	{
		static const char Shape[] = "[####.##.##-##.##.##:###]";
		const SIZE_T ShapeLength = sizeof(Shape) - 1;
		if (Line.size() < ShapeLength)
		{
			return "<no stamp>";
		}
		for (SIZE_T Index = 0; Index < ShapeLength; ++Index)
		{
			const bool bFits = Shape[Index] == '#' ? (Line[Index] >= '0' && Line[Index] <= '9') : Line[Index] == Shape[Index];
			if (!bFits)
			{
				return "<no stamp>";
			}
		}
		return Line.substr(ShapeLength);
	}
}

TEST_F(FLogFileTest, LinesHaveTheEngineFormInUtf8WithCrLf)
{
	const FString Path = PathOf("Logs/KolvexDev.log");
	ASSERT_TRUE(StandinLog::SetLogFile(Path));
	EXPECT_EQ(Utf8(StandinLog::GetLogFile()), Utf8(Path));
	EXPECT_EQ(Utf8(FPlatformOutputDevices::GetAbsoluteLogFilename()), Utf8(Path));

	GFrameCounter = 1234;
	UE_LOG(LogStringsTest, Warning, TEXT("careful %d"), 1);
	GFrameCounter = 7;
	UE_LOG(LogStringsTest, Log, TEXT("plain 「设置」"));
	UE_LOG(LogStringsTest, Display, TEXT("Prepared %s"), TEXT("x"));
	UE_LOG(LogStringsTest, Error, TEXT("bad"));
	UE_LOG(LogStringsTest, Verbose, TEXT("dropped at the default level"));
	GLog->Log(TEXT("no category"));
	GError->Logf(ELogVerbosity::Warning, TEXT("from GError %d"), 2);

	const std::vector<std::string> Lines = ReadLines(Path);
	const std::vector<std::string> Expected = {
		"[234]LogStringsTest: Warning: careful 1\r",
		"[  7]LogStringsTest: plain 「设置」\r",
		"[  7]LogStringsTest: Display: Prepared x\r",
		"[  7]LogStringsTest: Error: bad\r",
		"[  7]no category\r",
		"[  7]Warning: from GError 2\r",
	};
	ASSERT_EQ(Lines.size(), Expected.size());
	for (SIZE_T Index = 0; Index < Lines.size(); ++Index)
	{
		EXPECT_EQ(AfterStamp(Lines[Index]), Expected[Index]);
	}
}

TEST_F(FLogFileTest, CategoryLevelChangesWhatIsWritten)
{
	const FString Path = PathOf("levels.log");
	ASSERT_TRUE(StandinLog::SetLogFile(Path));
	UE_SET_LOG_VERBOSITY(LogStringsTest, Warning);
	int32 Evaluated = 0;
	UE_LOG(LogStringsTest, Log, TEXT("%d"), ++Evaluated);
	UE_LOG(LogStringsTest, Warning, TEXT("kept"));
	LogStringsTest.ResetToDefault();
	UE_LOG(LogStringsTest, Log, TEXT("back"));
	UE_CLOG(false, LogStringsTest, Error, TEXT("never"));
	EXPECT_EQ(Evaluated, 0); // a dropped line does not evaluate its arguments
	EXPECT_EQ(ReadLines(Path).size(), 2u);
}

TEST_F(FLogFileTest, ConcurrentLinesAreWrittenWhole)
{
	const FString Path = PathOf("threads.log");
	ASSERT_TRUE(StandinLog::SetLogFile(Path));
	const int32 ThreadCount = 8;
	const int32 LinesPerThread = 200;
	std::vector<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < ThreadCount; ++ThreadIndex)
	{
		Threads.emplace_back([ThreadIndex]()
		{
			const FString Payload = FString::ChrN(300, TCHAR(TEXT('a') + ThreadIndex));
			for (int32 Line = 0; Line < LinesPerThread; ++Line)
			{
				UE_LOG(LogStringsTest, Log, TEXT("T%d %s"), ThreadIndex, *Payload);
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	const std::vector<std::string> Lines = ReadLines(Path);
	ASSERT_EQ(Lines.size(), SIZE_T(ThreadCount * LinesPerThread));
	for (const std::string& Line : Lines)
	{
		// "[fff]LogStringsTest: T<n> " and 300 copies of the n-th letter, then CR: nothing from another line inside.
		const std::string Rest = AfterStamp(Line);
		const std::string Prefix = "LogStringsTest: T";
		ASSERT_EQ(Rest.size(), 5 + Prefix.size() + 2 + 300 + 1) << Line;
		ASSERT_EQ(Rest.compare(5, Prefix.size(), Prefix), 0) << Line;
		const char Letter = char('a' + (Rest[5 + Prefix.size()] - '0'));
		EXPECT_EQ(Rest.substr(5 + Prefix.size() + 1), " " + std::string(300, Letter) + "\r") << Line;
	}
}

TEST_F(FLogFileTest, ALockedLogMovesToTheNextFreeName)
{
	const FString Path = PathOf("KolvexDev.log");
	const std::string Narrow = Folder + "/KolvexDev.log";
	{
		std::ofstream Previous(Narrow);
		Previous << "another editor's log\n";
	}
	// Another process's editor holds its log: the same advisory lock from a second open file description.
	const int Other = ::open(Narrow.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(Other, 0);
	ASSERT_EQ(::flock(Other, LOCK_EX | LOCK_NB), 0);

	ASSERT_TRUE(StandinLog::SetLogFile(Path));
	EXPECT_EQ(Utf8(StandinLog::GetLogFile()), Folder + "/KolvexDev_2.log");
	UE_LOG(LogStringsTest, Log, TEXT("mine"));
	EXPECT_EQ(ReadLines(Path), std::vector<std::string>{ "another editor's log" }); // left untouched
	EXPECT_EQ(ReadLines(StandinLog::GetLogFile()).size(), 1u);
	::close(Other);

	// Once free, the first name is used again and emptied.
	ASSERT_TRUE(StandinLog::SetLogFile(Path));
	EXPECT_EQ(Utf8(StandinLog::GetLogFile()), Narrow);
	EXPECT_TRUE(ReadLines(Path).empty());
}

TEST(LogListeners, HearEveryLineOnTheLoggingThreadUntilRemoved)
{
	struct FEntry
	{
		std::string Category;
		ELogVerbosity::Type Verbosity;
		std::string Message;
	};
	std::mutex Mutex;
	std::vector<FEntry> Entries;
	const int32 Handle = StandinLog::AddListener([&](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Entries.push_back({ Utf8(Category), Verbosity, Utf8(Message) });
	});
	UE_LOG(LogStringsTest, Error, TEXT("failure %s"), TEXT("x"));
	std::thread([]() { UE_LOG(LogStringsTest, Warning, TEXT("from a worker")); }).join();
	GLog->Log(ELogVerbosity::Display, TEXT("uncategorised"));
	StandinLog::RemoveListener(Handle);
	UE_LOG(LogStringsTest, Error, TEXT("after removal"));

	ASSERT_EQ(Entries.size(), 3u);
	EXPECT_EQ(Entries[0].Category, "LogStringsTest");
	EXPECT_EQ(Entries[0].Verbosity, ELogVerbosity::Error);
	EXPECT_EQ(Entries[0].Message, "failure x");
	EXPECT_EQ(Entries[1].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Entries[1].Message, "from a worker");
	EXPECT_EQ(Entries[2].Category, "");
	EXPECT_EQ(Entries[2].Verbosity, ELogVerbosity::Display);
}

TEST(LogListeners, MayLogAndRemoveThemselves)
{
	std::vector<std::string> Heard;
	int32 Handle = INDEX_NONE;
	Handle = StandinLog::AddListener([&](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		Heard.push_back(Utf8(Message));
		if (Message.Equals(TEXT("outer")))
		{
			UE_LOG(LogStringsTest, Log, TEXT("inner"));
			StandinLog::RemoveListener(Handle);
		}
	});
	UE_LOG(LogStringsTest, Log, TEXT("outer"));
	UE_LOG(LogStringsTest, Log, TEXT("after"));
	EXPECT_EQ(Heard, (std::vector<std::string>{ "outer", "inner" }));
}

TEST(LogListeners, AddedOutputDevicesReceiveLinesUntilRemoved)
{
	struct FRecordingDevice : public FOutputDevice
	{
		std::vector<std::string> Lines;
		virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			Lines.push_back(Utf8(Category.ToString()) + "|" + Utf8(ToString(Verbosity)) + "|" + Utf8(V));
		}
	};
	FRecordingDevice Device;
	GLog->AddOutputDevice(&Device);
	EXPECT_TRUE(GLog->IsRedirectingTo(&Device));
	UE_LOG(LogStringsTest, Display, TEXT("shown %d"), 1);
	GWarn->Log(ELogVerbosity::Warning, TEXT("warned"));
	GLog->RemoveOutputDevice(&Device);
	UE_LOG(LogStringsTest, Display, TEXT("not shown"));
	EXPECT_EQ(Device.Lines, (std::vector<std::string>{ "LogStringsTest|Display|shown 1", "None|Warning|warned" }));
}

TEST(LogListeners, EnsureReportsAnErrorOncePerCallSiteAndContinues)
{
	std::vector<std::string> Errors;
	const int32 Handle = StandinLog::AddListener([&](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		if (Verbosity == ELogVerbosity::Error)
		{
			Errors.push_back(Utf8(Category) + ": " + Utf8(Message));
		}
	});
	int32 Failures = 0;
	for (int32 Round = 0; Round < 3; ++Round)
	{
		if (!ensure(Round < 0))
		{
			++Failures;
		}
	}
	const bool bHeld = ensureMsgf(1 + 1 == 2, TEXT("never %d"), 1);
	const bool bAlways = ensureAlways(Failures == 0) || ensureAlways(Failures == 0);
	StandinLog::RemoveListener(Handle);

	EXPECT_EQ(Failures, 3);
	EXPECT_TRUE(bHeld);
	EXPECT_FALSE(bAlways);
	ASSERT_EQ(Errors.size(), 3u); // the loop's site once, each ensureAlways once
	const std::string Expected = "LogOutputDevice: Ensure condition failed: Round < 0 [File:";
	EXPECT_EQ(Errors[0].compare(0, Expected.size(), Expected), 0) << Errors[0];
	EXPECT_NE(Errors[0].find("LogTests.cpp] [Line: "), std::string::npos) << Errors[0];
}

TEST(LogDeathTest, FailedAssertionsAndFatalLinesStopTheProcess)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const int32 Answer = 41;
	EXPECT_DEATH(check(Answer == 42), R"(Assertion failed: Answer == 42 \[File:.*LogTests\.cpp\] \[Line: [0-9]+\])");
	EXPECT_DEATH(checkf(Answer == 42, TEXT("answer was %d"), Answer), "Assertion failed: Answer == 42.*answer was 41");
	EXPECT_DEATH(verify(Answer + 1 == 43), "Assertion failed: Answer \\+ 1 == 43");
	EXPECT_DEATH(checkNoEntry(), "Assertion failed: Enclosing block should never be called");
	EXPECT_DEATH(UE_LOG(LogStringsTest, Fatal, TEXT("cannot go on: %d"), 5), "LogStringsTest: Fatal: cannot go on: 5");
	EXPECT_DEATH((void)FString(TEXT("ab"))[2], "Assertion failed: IsValidIndex\\(Index\\)");

	// A fatal listener hears the message before the abort.
	EXPECT_DEATH(
		{
			StandinLog::AddFatalListener([](const FString& Message) { fprintf(stderr, "fatal listener saw <%s>\n", TCHAR_TO_UTF8(*Message)); });
			check(Answer == 0);
		},
		"fatal listener saw <Assertion failed: Answer == 0");
}

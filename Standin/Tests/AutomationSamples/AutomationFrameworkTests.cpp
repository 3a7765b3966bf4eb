// Tests of the automation framework itself (Misc/AutomationTest.h): registration, the expectation messages, runs,
// the latent queue and log capture. The checks used here are defined in this program only.

#include "CoreMinimal.h"
#include "Logging/LogMacros.h"
#include "Misc/AutomationTest.h"
#include "Standin/StandinAutomation.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

DEFINE_LOG_CATEGORY_STATIC(LogFrameworkTest, Log, All);

namespace
{
	/** The body the probe check runs; each test sets its own. */
	TFunction<bool(FAutomationTestBase&, const FString&)> GProbeBody;
}

constexpr int32 ProbeDeclarationLine = __LINE__ + 1;
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkProbeTest, "Framework.Probe", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FFrameworkProbeTest::RunTest(const FString& Parameters)
{
	return GProbeBody ? GProbeBody(*this, Parameters) : true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkOtherTest, "Framework.Other", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FFrameworkOtherTest::RunTest(const FString& Parameters)
{
	return true;
}

namespace
{
	FAutomationTestFramework& Framework()
	{
		return FAutomationTestFramework::Get();
	}

	/** The messages of the entries of one kind, in order. */
	TArray<FString> MessagesOf(const FAutomationTestExecutionInfo& Info, EAutomationEventType Type)
	{
		TArray<FString> Messages;
		for (const FAutomationExecutionEntry& Entry : Info.GetEntries())
		{
			if (Entry.Event.Type == Type)
			{
				Messages.Add(Entry.Event.Message);
			}
		}
		return Messages;
	}

	std::string Utf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** A latent command that counts its updates and reports done from the Nth. */
	class FCountingCommand : public IAutomationLatentCommand
	{
	public:
		FCountingCommand(TArray<FString>& InLog, const FString& InName, int32 InDoneAtUpdate)
			: Log(InLog)
			, Name(InName)
			, DoneAtUpdate(InDoneAtUpdate)
		{
		}

		virtual bool Update() override
		{
			++Updates;
			Log.Add(Name);
			LastRunTime = GetCurrentRunTime();
			return DoneAtUpdate > 0 && Updates >= DoneAtUpdate;
		}

		TArray<FString>& Log;
		FString Name;
		int32 DoneAtUpdate;
		int32 Updates = 0;
		double LastRunTime = -1.0;
	};

	/** Every test starts with no current check and an empty queue, whatever an earlier failure left. */
	class AutomationFrameworkTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			ResetFramework();
		}

		virtual void TearDown() override
		{
			ResetFramework();
			GProbeBody = nullptr;
		}

		static void ResetFramework()
		{
			FAutomationTestExecutionInfo Ignored;
			Framework().StopTest(Ignored);
			for (int32 Frame = 0; Frame < 100 && !StandinAutomation::IsLatentQueueEmpty(); ++Frame)
			{
				Framework().ExecuteLatentCommands();
			}
			ASSERT_TRUE(StandinAutomation::IsLatentQueueEmpty()) << "a test left a latent command that never finishes";
		}

		/** Runs the probe with Body through the framework and returns the stopped run's record. */
		static FAutomationTestExecutionInfo RunProbe(TFunction<bool(FAutomationTestBase&, const FString&)> Body)
		{
			GProbeBody = MoveTemp(Body);
			EXPECT_TRUE(Framework().StartTestByName(TEXT("FFrameworkProbeTest"), 0));
			for (int32 Frame = 0; Frame < 1000 && !StandinAutomation::IsLatentQueueEmpty(); ++Frame)
			{
				Framework().ExecuteLatentCommands();
			}
			FAutomationTestExecutionInfo Info;
			Framework().StopTest(Info);
			return Info;
		}
	};
}

// ---------------------------------------------------------------------------------------------------------------
// Registration and listing

TEST_F(AutomationFrameworkTest, StaticInstanceRegistersUnderItsClassNameAndListsItsRecord)
{
	EXPECT_TRUE(Framework().ContainsTest(TEXT("FFrameworkProbeTest")));
	EXPECT_FALSE(Framework().ContainsTest(TEXT("Framework.Probe"))) << "lookup is by class name, not registered name";

	TArray<FAutomationTestInfo> Infos;
	Framework().GetValidTestNames(Infos);
	const FAutomationTestInfo* Probe = Infos.FindByPredicate([](const FAutomationTestInfo& Info)
	{
		return Info.GetTestName() == TEXT("FFrameworkProbeTest");
	});
	ASSERT_NE(Probe, nullptr);
	EXPECT_EQ(Utf8(Probe->GetDisplayName()), "Framework.Probe");
	EXPECT_EQ(Probe->GetTestFlags(), 0x2000001u);
	EXPECT_EQ(Probe->GetNumParticipantsRequired(), 1);
	EXPECT_TRUE(Probe->GetTestParameter().IsEmpty());
	EXPECT_TRUE(Probe->GetSourceFile().EndsWith(TEXT("AutomationSamples/AutomationFrameworkTests.cpp"))) << Utf8(Probe->GetSourceFile());
	EXPECT_EQ(Probe->GetSourceFileLine(), ProbeDeclarationLine);

	EXPECT_FALSE(FFrameworkProbeTestAutomationTestInstance.IsStressTest());
	EXPECT_FALSE(FFrameworkProbeTestAutomationTestInstance.IsComplexTask());
	EXPECT_EQ(Utf8(FFrameworkProbeTestAutomationTestInstance.GetTestName()), "FFrameworkProbeTest");
}

TEST_F(AutomationFrameworkTest, ListingFollowsRegistrationOrder)
{
	TArray<FAutomationTestInfo> Before;
	Framework().GetValidTestNames(Before);
	{
		// Registered "Z" before "A": the listing keeps that order (the runner sorts, the framework does not).
		FFrameworkOtherTest Zed(TEXT("FZedSampleTest"));
		FFrameworkOtherTest Aye(TEXT("FAyeSampleTest"));
		TArray<FAutomationTestInfo> During;
		Framework().GetValidTestNames(During);
		ASSERT_EQ(During.Num(), Before.Num() + 2);
		EXPECT_EQ(Utf8(During[Before.Num()].GetTestName()), "FZedSampleTest");
		EXPECT_EQ(Utf8(During[Before.Num() + 1].GetTestName()), "FAyeSampleTest");
		int32 ProbeIndex = INDEX_NONE;
		int32 OtherIndex = INDEX_NONE;
		for (int32 Index = 0; Index < During.Num(); ++Index)
		{
			ProbeIndex = During[Index].GetTestName() == TEXT("FFrameworkProbeTest") ? Index : ProbeIndex;
			OtherIndex = During[Index].GetTestName() == TEXT("FFrameworkOtherTest") ? Index : OtherIndex;
		}
		EXPECT_LT(ProbeIndex, OtherIndex) << "statics register in the order of their definition";
	}
	EXPECT_FALSE(Framework().ContainsTest(TEXT("FZedSampleTest")));
	EXPECT_FALSE(Framework().ContainsTest(TEXT("FAyeSampleTest")));
}

TEST_F(AutomationFrameworkTest, TakenNameIsRefusedAndItsDestructionLeavesTheOwnerRegistered)
{
	{
		FFrameworkOtherTest Impostor(TEXT("FFrameworkProbeTest"));
		EXPECT_TRUE(Framework().ContainsTest(TEXT("FFrameworkProbeTest")));
	}
	EXPECT_TRUE(Framework().ContainsTest(TEXT("FFrameworkProbeTest")));

	// The original still runs: the body proves the registered instance is the probe.
	bool bProbeRan = false;
	RunProbe([&bProbeRan](FAutomationTestBase& Test, const FString&)
	{
		bProbeRan = &Test == &FFrameworkProbeTestAutomationTestInstance;
		return true;
	});
	EXPECT_TRUE(bProbeRan);

	EXPECT_FALSE(Framework().RegisterAutomationTest(TEXT("FFrameworkProbeTest"), &FFrameworkOtherTestAutomationTestInstance));
	EXPECT_FALSE(Framework().UnregisterAutomationTest(TEXT("FNoSuchTest")));
}

// ---------------------------------------------------------------------------------------------------------------
// Expectations: each records exactly its message on failure, nothing on success, and returns whether it held.

namespace
{
	enum class ESampleStatus : uint8
	{
		Ok,
		Failed,
	};

	struct FExpectationCase
	{
		const char* Label;
		TFunction<bool(FAutomationTestBase&)> Call;
		bool bExpectHeld;
		const TCHAR* ExpectedError;
	};
}

TEST_F(AutomationFrameworkTest, ExpectationsRecordTheirExactMessages)
{
	int32 Value = 7;
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const TArray<FExpectationCase> Cases = {
		{ "TestTrue false", [](FAutomationTestBase& T) { return T.TestTrue(TEXT("flag"), false); }, false, TEXT("Expected 'flag' to be true.") },
		{ "TestTrue true", [](FAutomationTestBase& T) { return T.TestTrue(TEXT("flag"), true); }, true, nullptr },
		{ "TestTrue FString what", [](FAutomationTestBase& T) { return T.TestTrue(FString(TEXT("made")), false); }, false, TEXT("Expected 'made' to be true.") },
		{ "TestFalse true", [](FAutomationTestBase& T) { return T.TestFalse(TEXT("flag"), true); }, false, TEXT("Expected 'flag' to be false.") },
		{ "int32 differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("count"), 41, 42); }, false, TEXT("Expected 'count' to be 42, but it was 41.") },
		{ "int32 equal", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("count"), 42, 42); }, true, nullptr },
		{ "int64 differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("size"), (int64)5000000000LL, 5000000001LL); }, false,
			TEXT("Expected 'size' to be 5000000001, but it was 5000000000.") },
		{ "float differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("ratio"), 0.5f, 0.75f); }, false,
			TEXT("Expected 'ratio' to be 0.750000, but it was 0.500000 within tolerance 0.000100.") },
		{ "float within default tolerance", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("ratio"), 1.0f, 1.00005f); }, true, nullptr },
		{ "float NaN", [NaN](FAutomationTestBase& T) { return T.TestEqual(TEXT("nan"), NaN, NaN); }, false, nullptr },
		{ "double outside tolerance", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("speed"), 1.0, 1.5, 0.25); }, false,
			TEXT("Expected 'speed' to be 1.500000, but it was 1.000000 within tolerance 0.250000.") },
		{ "text differs by case", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("name"), FString(TEXT("Abc")), TEXT("abc")); }, false,
			TEXT("Expected 'name' to be \"abc\", but it was \"Abc\".") },
		{ "text TCHAR vs FString equal", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("name"), TEXT("abc"), FString(TEXT("abc"))); }, true, nullptr },
		{ "text FString vs FString differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("name"), FString(TEXT("x")), FString(TEXT("y"))); }, false,
			TEXT("Expected 'name' to be \"y\", but it was \"x\".") },
		{ "generic array ignores case", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("list"), TArray<FString>{ TEXT("A") }, TArray<FString>{ TEXT("a") }); }, true, nullptr },
		{ "generic array differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("list"), TArray<FString>{ TEXT("a") }, TArray<FString>{ TEXT("b") }); }, false,
			TEXT("list: The two values are not equal.") },
		{ "generic uint16 differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("port"), (uint16)1, (uint16)2); }, false,
			TEXT("port: The two values are not equal.") },
		{ "generic enum differs", [](FAutomationTestBase& T) { return T.TestEqual(TEXT("status"), ESampleStatus::Ok, ESampleStatus::Failed); }, false,
			TEXT("status: The two values are not equal.") },
		{ "not-equal texts ignore case", [](FAutomationTestBase& T) { return T.TestNotEqual(TEXT("token"), FString(TEXT("Abc")), FString(TEXT("aBC"))); }, false,
			TEXT("token: The two values are equal.") },
		{ "not-equal holds", [](FAutomationTestBase& T) { return T.TestNotEqual(TEXT("token"), FString(TEXT("a")), FString(TEXT("b"))); }, true, nullptr },
		{ "TestNull on object", [&Value](FAutomationTestBase& T) { return T.TestNull(TEXT("p"), &Value); }, false, TEXT("Expected 'p' to be null.") },
		{ "TestNotNull on null", [](FAutomationTestBase& T) { return T.TestNotNull(TEXT("object"), (const int32*)nullptr); }, false,
			TEXT("Expected 'object' to be not null.") },
		{ "TestNotNull on object", [&Value](FAutomationTestBase& T) { return T.TestNotNull(TEXT("object"), &Value); }, true, nullptr },
		{ "TestValid on empty", [](FAutomationTestBase& T) { return T.TestValid(TEXT("ptr"), TSharedPtr<int32>()); }, false, TEXT("Expected 'ptr' to be valid.") },
		{ "TestInvalid on set", [](FAutomationTestBase& T) { return T.TestInvalid(TEXT("ptr"), TSharedPtr<int32>(MakeShared<int32>(1))); }, false,
			TEXT("Expected 'ptr' to be invalid.") },
		{ "AddErrorIfFalse", [](FAutomationTestBase& T) { return T.AddErrorIfFalse(false, TEXT("free text")); }, false, TEXT("free text") },
	};

	for (const FExpectationCase& Case : Cases)
	{
		FAutomationTestBase& Probe = FFrameworkProbeTestAutomationTestInstance;
		Probe.ClearExecutionInfo();
		EXPECT_EQ(Case.Call(Probe), Case.bExpectHeld) << Case.Label;
		FAutomationTestExecutionInfo Info;
		Probe.GetExecutionInfo(Info);
		const TArray<FString> Errors = MessagesOf(Info, EAutomationEventType::Error);
		if (Case.bExpectHeld)
		{
			EXPECT_EQ(Info.GetEntries().Num(), 0) << Case.Label;
			EXPECT_FALSE(Probe.HasAnyErrors()) << Case.Label;
		}
		else
		{
			ASSERT_EQ(Errors.Num(), 1) << Case.Label;
			EXPECT_TRUE(Probe.HasAnyErrors()) << Case.Label;
			if (Case.ExpectedError != nullptr)
			{
				EXPECT_EQ(Utf8(Errors[0]), Utf8(Case.ExpectedError)) << Case.Label;
			}
		}
	}
}

TEST_F(AutomationFrameworkTest, EntriesKeepOrderKindAndTheChecksSourcePosition)
{
	FAutomationTestBase& Probe = FFrameworkProbeTestAutomationTestInstance;
	Probe.ClearExecutionInfo();
	Probe.AddInfo(TEXT("one"));
	Probe.AddWarning(TEXT("two"));
	Probe.SetTestContext(TEXT("phase 2"));
	Probe.AddError(TEXT("three"));
	FAutomationTestExecutionInfo Info;
	Probe.GetExecutionInfo(Info);
	ASSERT_EQ(Info.GetEntries().Num(), 3);
	EXPECT_EQ(Info.GetEntries()[0].Event.Type, EAutomationEventType::Info);
	EXPECT_EQ(Info.GetEntries()[1].Event.Type, EAutomationEventType::Warning);
	EXPECT_EQ(Info.GetEntries()[2].Event.Type, EAutomationEventType::Error);
	EXPECT_EQ(Utf8(Info.GetEntries()[2].Event.Message), "three");
	EXPECT_EQ(Utf8(Info.GetEntries()[2].Event.Context), "phase 2");
	EXPECT_TRUE(Info.GetEntries()[0].Event.Context.IsEmpty());
	EXPECT_EQ(Info.GetEntries()[2].LineNumber, ProbeDeclarationLine);
	EXPECT_EQ(Info.GetErrorTotal(), 1);
	EXPECT_EQ(Info.GetWarningTotal(), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Runs

TEST_F(AutomationFrameworkTest, ResultNeedsTrueFromRunTestAndNoErrors)
{
	struct FRunCase
	{
		const char* Label;
		bool bReturn;
		bool bAddError;
		bool bAddWarning;
		bool bExpectSuccess;
	};
	const FRunCase Cases[] = {
		{ "clean", true, false, false, true },
		{ "warning only", true, false, true, true },
		{ "returned false without an error", false, false, false, false },
		{ "error but returned true", true, true, false, false },
	};
	for (const FRunCase& Case : Cases)
	{
		const FAutomationTestExecutionInfo Info = RunProbe([&Case](FAutomationTestBase& Test, const FString&)
		{
			if (Case.bAddError)
			{
				Test.AddError(TEXT("boom"));
			}
			if (Case.bAddWarning)
			{
				Test.AddWarning(TEXT("careful"));
			}
			return Case.bReturn;
		});
		EXPECT_EQ(Info.bSuccessful, Case.bExpectSuccess) << Case.Label;
		EXPECT_GE(Info.Duration, 0.0) << Case.Label;
	}
}

TEST_F(AutomationFrameworkTest, StartClearsTheLastRunsRecordAndPassesParameters)
{
	RunProbe([](FAutomationTestBase& Test, const FString&)
	{
		Test.AddError(TEXT("first run"));
		return true;
	});
	FString SeenParameters = TEXT("unset");
	const FAutomationTestExecutionInfo Info = [&SeenParameters]()
	{
		GProbeBody = [&SeenParameters](FAutomationTestBase& Test, const FString& Parameters)
		{
			SeenParameters = Parameters;
			return true;
		};
		EXPECT_TRUE(Framework().StartTestByName(TEXT("FFrameworkProbeTest extra words"), 0));
		FAutomationTestExecutionInfo Stopped;
		Framework().StopTest(Stopped);
		return Stopped;
	}();
	EXPECT_TRUE(Info.bSuccessful);
	EXPECT_EQ(Info.GetEntries().Num(), 0);
	EXPECT_EQ(Utf8(SeenParameters), "extra words");
}

TEST_F(AutomationFrameworkTest, StartIsRefusedForUnknownNamesBusyFrameworkAndPendingCommands)
{
	EXPECT_FALSE(Framework().StartTestByName(TEXT("FNoSuchTest"), 0));
	EXPECT_FALSE(Framework().StartTestByName(TEXT("Framework.Probe"), 0)) << "the registered name is not the class name";
	EXPECT_EQ(Framework().GetCurrentTest(), nullptr);

	FAutomationTestExecutionInfo Info;
	EXPECT_FALSE(Framework().StopTest(Info)) << "nothing to stop";

	GProbeBody = nullptr;
	ASSERT_TRUE(Framework().StartTestByName(TEXT("FFrameworkProbeTest"), 0));
	EXPECT_EQ(Framework().GetCurrentTest(), &FFrameworkProbeTestAutomationTestInstance);
	EXPECT_FALSE(Framework().StartTestByName(TEXT("FFrameworkOtherTest"), 0)) << "one check at a time";
	EXPECT_TRUE(Framework().StopTest(Info));
	EXPECT_EQ(Framework().GetCurrentTest(), nullptr);

	TArray<FString> Log;
	Framework().EnqueueLatentCommand(MakeShared<FCountingCommand>(Log, TEXT("left over"), 1));
	EXPECT_FALSE(Framework().StartTestByName(TEXT("FFrameworkOtherTest"), 0)) << "a new check waits for an empty queue";
	Framework().ExecuteLatentCommands();
	EXPECT_TRUE(Framework().StartTestByName(TEXT("FFrameworkOtherTest"), 0));
	EXPECT_TRUE(Framework().StopTest(Info));
}

// ---------------------------------------------------------------------------------------------------------------
// The latent queue

TEST_F(AutomationFrameworkTest, FinishedCommandsLetTheNextRunInTheSameUpdate)
{
	TArray<FString> Log;
	Framework().EnqueueLatentCommand(MakeShared<FCountingCommand>(Log, TEXT("a"), 1));
	Framework().EnqueueLatentCommand(MakeShared<FCountingCommand>(Log, TEXT("b"), 1));
	Framework().EnqueueLatentCommand(MakeShared<FCountingCommand>(Log, TEXT("c"), 2));
	Framework().EnqueueLatentCommand(MakeShared<FCountingCommand>(Log, TEXT("d"), 1));
	EXPECT_EQ(Log.Num(), 0) << "queuing runs nothing";

	EXPECT_FALSE(Framework().ExecuteLatentCommands()) << "the queue held commands on entry";
	EXPECT_EQ(Log, (TArray<FString>{ TEXT("a"), TEXT("b"), TEXT("c") }));

	EXPECT_FALSE(Framework().ExecuteLatentCommands());
	EXPECT_EQ(Log, (TArray<FString>{ TEXT("a"), TEXT("b"), TEXT("c"), TEXT("c"), TEXT("d") }));
	EXPECT_TRUE(StandinAutomation::IsLatentQueueEmpty());
	EXPECT_TRUE(Framework().ExecuteLatentCommands()) << "empty on entry";
}

TEST_F(AutomationFrameworkTest, CommandsQueuedDuringAnUpdateGoBehindEverythingQueued)
{
	TArray<FString> Log;
	Framework().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([&Log]()
	{
		Log.Add(TEXT("first"));
		FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([&Log]()
		{
			Log.Add(TEXT("queued by first"));
			return true;
		}));
		return true;
	}));
	Framework().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([&Log]()
	{
		Log.Add(TEXT("second"));
		return true;
	}));
	Framework().ExecuteLatentCommands();
	EXPECT_EQ(Log, (TArray<FString>{ TEXT("first"), TEXT("second"), TEXT("queued by first") }));
}

TEST_F(AutomationFrameworkTest, AFinishedCommandIsReleasedBeforeTheNextOneUpdates)
{
	TSharedPtr<bool> Fixture = MakeShared<bool>(true);
	TWeakPtr<bool> WeakFixture = Fixture;
	Framework().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([Fixture]() { return true; }));
	Fixture.Reset();

	bool bReleasedInTime = false;
	Framework().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([WeakFixture, &bReleasedInTime]()
	{
		bReleasedInTime = !WeakFixture.IsValid();
		return true;
	}));
	Framework().ExecuteLatentCommands();
	EXPECT_TRUE(bReleasedInTime) << "the captures of a done command must go before the next command runs";
}

TEST_F(AutomationFrameworkTest, RunTimeCountsFromTheFirstUpdate)
{
	TArray<FString> Log;
	TSharedPtr<FCountingCommand> Command = MakeShared<FCountingCommand>(Log, TEXT("timer"), 0);
	Framework().EnqueueLatentCommand(Command);
	StandinTime::AddOffsetSeconds(50.0);
	Framework().ExecuteLatentCommands();
	// Counted from queuing, the run time would include the 50 s that passed before the first update; the bounds
	// below stay far from any real time the machine may take between the calls.
	EXPECT_LT(Command->LastRunTime, 50.0) << "the clock starts at the first update, not at queuing";
	StandinTime::AddOffsetSeconds(5.0);
	Framework().ExecuteLatentCommands();
	EXPECT_GE(Command->LastRunTime, 5.0);
	EXPECT_LT(Command->LastRunTime, 50.0);
	Command->DoneAtUpdate = 1;
	Framework().ExecuteLatentCommands();
	EXPECT_TRUE(StandinAutomation::IsLatentQueueEmpty());
}

TEST_F(AutomationFrameworkTest, TheFrameLoopUpdatesTheQueue)
{
	TArray<FString> Log;
	Framework().EnqueueLatentCommand(MakeShared<FCountingCommand>(Log, TEXT("framed"), 2));
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Log.Num(), 1);
	StandinFrame::RunOneFrame();
	EXPECT_EQ(Log.Num(), 2);
	EXPECT_TRUE(StandinAutomation::IsLatentQueueEmpty());
}

TEST_F(AutomationFrameworkTest, LatentErrorsBelongToTheRunAndFalseFromRunTestCancelsNothing)
{
	bool bLaterStepRan = false;
	const FAutomationTestExecutionInfo Info = RunProbe([&bLaterStepRan](FAutomationTestBase& Test, const FString&)
	{
		FAutomationTestBase* Check = &Test;
		FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([Check]()
		{
			Check->AddError(TEXT("timed out waiting for login"));
			return true;
		}));
		FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([&bLaterStepRan]()
		{
			bLaterStepRan = true;
			return true;
		}));
		return false;
	});
	EXPECT_TRUE(bLaterStepRan);
	EXPECT_FALSE(Info.bSuccessful);
	EXPECT_EQ(MessagesOf(Info, EAutomationEventType::Error), (TArray<FString>{ TEXT("timed out waiting for login") }));
}

// ---------------------------------------------------------------------------------------------------------------
// Log capture

TEST_F(AutomationFrameworkTest, LogLinesOfErrorAndWarningBelongToTheCurrentCheckFromAnyThread)
{
	UE_LOG(LogFrameworkTest, Error, TEXT("before the run"));
	const FAutomationTestExecutionInfo Info = RunProbe([](FAutomationTestBase&, const FString&)
	{
		UE_LOG(LogFrameworkTest, Error, TEXT("broken %d"), 1);
		UE_LOG(LogFrameworkTest, Warning, TEXT("shaky"));
		UE_LOG(LogFrameworkTest, Display, TEXT("fine"));
		std::thread Worker([]()
		{
			UE_LOG(LogFrameworkTest, Error, TEXT("from a worker"));
		});
		Worker.join();
		return true;
	});
	UE_LOG(LogFrameworkTest, Error, TEXT("after the run"));

	EXPECT_FALSE(Info.bSuccessful);
	EXPECT_EQ(MessagesOf(Info, EAutomationEventType::Error), (TArray<FString>{ TEXT("broken 1"), TEXT("from a worker") }));
	EXPECT_EQ(MessagesOf(Info, EAutomationEventType::Warning), (TArray<FString>{ TEXT("shaky") }));
	EXPECT_EQ(MessagesOf(Info, EAutomationEventType::Info).Num(), 0);

	FAutomationTestExecutionInfo Later;
	FFrameworkProbeTestAutomationTestInstance.GetExecutionInfo(Later);
	EXPECT_EQ(Later.GetErrorTotal(), 2) << "a line after the run is no entry of the check";
}

// ---------------------------------------------------------------------------------------------------------------
// Game thread only

TEST(AutomationFrameworkDeathTest, QueueingFromAnotherThreadIsFatal)
{
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	EXPECT_DEATH(
		{
			std::thread Worker([]()
			{
				FAutomationTestFramework::Get().EnqueueLatentCommand(MakeShared<FFunctionLatentCommand>([]() { return true; }));
			});
			Worker.join();
		},
		"EnqueueLatentCommand called outside the game thread");
}

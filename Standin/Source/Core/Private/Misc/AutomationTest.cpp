#include "Misc/AutomationTest.h"

#include "CoreGlobals.h"
#include "HAL/PlatformTime.h"
#include "Misc/CString.h"
#include "Misc/ScopeLock.h"
#include "Standin/StandinFrame.h"
#include "Standin/StandinLog.h"

FAutomationEvent::FAutomationEvent(EAutomationEventType InType, const FString& InMessage)
	: Type(InType)
	, Message(InMessage)
{
}

FAutomationEvent::FAutomationEvent(EAutomationEventType InType, const FString& InMessage, const FString& InContext)
	: Type(InType)
	, Message(InMessage)
	, Context(InContext)
{
}

FAutomationExecutionEntry::FAutomationExecutionEntry(const FAutomationEvent& InEvent, const FString& InFilename, int32 InLineNumber)
	: Event(InEvent)
	, Filename(InFilename)
	, LineNumber(InLineNumber)
{
}

FAutomationTestExecutionInfo::FAutomationTestExecutionInfo()
	: bSuccessful(false)
	, Duration(0.0)
	, Errors(0)
	, Warnings(0)
{
}

void FAutomationTestExecutionInfo::Clear()
{
	bSuccessful = false;
	Context.Empty();
	Duration = 0.0;
	Entries.Empty();
	Errors = 0;
	Warnings = 0;
}

void FAutomationTestExecutionInfo::AddEvent(const FAutomationEvent& Event, int32 StackOffset)
{
	AddEntry(FAutomationExecutionEntry(Event));
}

void FAutomationTestExecutionInfo::AddEntry(const FAutomationExecutionEntry& Entry)
{
	if (Entry.Event.Type == EAutomationEventType::Error)
	{
		++Errors;
	}
	else if (Entry.Event.Type == EAutomationEventType::Warning)
	{
		++Warnings;
	}
	Entries.Add(Entry);
}

void FAutomationTestExecutionInfo::AddWarning(const FString& WarningMessage)
{
	AddEvent(FAutomationEvent(EAutomationEventType::Warning, WarningMessage, Context));
}

void FAutomationTestExecutionInfo::AddError(const FString& ErrorMessage)
{
	AddEvent(FAutomationEvent(EAutomationEventType::Error, ErrorMessage, Context));
}

FAutomationTestInfo::FAutomationTestInfo(const FString& InDisplayName, const FString& InTestName, const uint32 InTestFlags,
	const int32 InNumParticipantsRequired, const FString& InParameterName, const FString& InSourceFile, int32 InSourceFileLine)
	: DisplayName(InDisplayName)
	, TestName(InTestName)
	, TestParameter(InParameterName)
	, SourceFile(InSourceFile)
	, SourceFileLine(InSourceFileLine)
	, TestFlags(InTestFlags)
	, NumParticipantsRequired(InNumParticipantsRequired)
{
}

bool IAutomationLatentCommand::InternalUpdate()
{
	if (StartTime == 0.0)
	{
		StartTime = FPlatformTime::Seconds();
	}
	return Update();
}

double IAutomationLatentCommand::GetCurrentRunTime() const
{
	return FPlatformTime::Seconds() - StartTime;
}

FAutomationTestBase::FAutomationTestBase(const FString& InName, const bool bInComplexTask)
	: TestName(InName)
	, bComplexTask(bInComplexTask)
{
	FAutomationTestFramework::Get().RegisterAutomationTest(InName, this);
}

FAutomationTestBase::~FAutomationTestBase()
{
	FAutomationTestFramework& Framework = FAutomationTestFramework::Get();
	FAutomationTestBase* const* Registered = Framework.AutomationTestClassNameToInstanceMap.Find(TestName);
	if (Registered != nullptr && *Registered == this)
	{
		Framework.UnregisterAutomationTest(TestName);
	}
}

void FAutomationTestBase::AddError(const FString& InError, int32 StackOffset)
{
	AddEvent(FAutomationEvent(EAutomationEventType::Error, InError), StackOffset);
}

bool FAutomationTestBase::AddErrorIfFalse(bool bCondition, const FString& InError, int32 StackOffset)
{
	if (!bCondition)
	{
		AddError(InError, StackOffset);
	}
	return bCondition;
}

void FAutomationTestBase::AddWarning(const FString& InWarning, int32 StackOffset)
{
	AddEvent(FAutomationEvent(EAutomationEventType::Warning, InWarning), StackOffset);
}

void FAutomationTestBase::AddInfo(const FString& InLogItem, int32 StackOffset)
{
	AddEvent(FAutomationEvent(EAutomationEventType::Info, InLogItem), StackOffset);
}

void FAutomationTestBase::AddEvent(const FAutomationEvent& InEvent, int32 StackOffset)
{
	// The stand-in does not walk the stack: an entry is attributed to the check's declaration.
	const FString SourceFile = GetTestSourceFileName();
	const int32 SourceLine = GetTestSourceFileLine();

	FScopeLock Lock(&ExecutionInfoLock);
	FAutomationEvent Event = InEvent;
	if (Event.Context.IsEmpty())
	{
		Event.Context = ExecutionInfo.Context;
	}
	ExecutionInfo.AddEntry(FAutomationExecutionEntry(Event, SourceFile, SourceLine));
}

bool FAutomationTestBase::HasAnyErrors() const
{
	FScopeLock Lock(&ExecutionInfoLock);
	return ExecutionInfo.GetErrorTotal() > 0;
}

void FAutomationTestBase::ClearExecutionInfo()
{
	FScopeLock Lock(&ExecutionInfoLock);
	ExecutionInfo.Clear();
}

void FAutomationTestBase::GetExecutionInfo(FAutomationTestExecutionInfo& OutInfo) const
{
	FScopeLock Lock(&ExecutionInfoLock);
	OutInfo = ExecutionInfo;
}

void FAutomationTestBase::SetTestContext(FString Context)
{
	FScopeLock Lock(&ExecutionInfoLock);
	ExecutionInfo.Context = MoveTemp(Context);
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const int32 Actual, const int32 Expected)
{
	if (Actual != Expected)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be %d, but it was %d."), What, Expected, Actual), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const int64 Actual, const int64 Expected)
{
	if (Actual != Expected)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be %lld, but it was %lld."), What, Expected, Actual), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const float Actual, const float Expected, float Tolerance)
{
	// Written so that a NaN on either side fails.
	if (!(FMath::Abs(Expected - Actual) <= Tolerance))
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be %f, but it was %f within tolerance %f."), What,
			(double)Expected, (double)Actual, (double)Tolerance), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const double Actual, const double Expected, double Tolerance)
{
	if (!(FMath::Abs(Expected - Actual) <= Tolerance))
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be %f, but it was %f within tolerance %f."), What,
			Expected, Actual, Tolerance), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const FString& Actual, const TCHAR* Expected)
{
	return TestEqual(What, *Actual, Expected);
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const TCHAR* Actual, const FString& Expected)
{
	return TestEqual(What, Actual, *Expected);
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const FString& Actual, const FString& Expected)
{
	return TestEqual(What, *Actual, *Expected);
}

bool FAutomationTestBase::TestEqual(const TCHAR* What, const TCHAR* Actual, const TCHAR* Expected)
{
	if (FCString::Strcmp(Actual, Expected) != 0)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be \"%s\", but it was \"%s\"."), What, Expected, Actual), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestTrue(const TCHAR* What, bool Value)
{
	if (!Value)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be true."), What), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestFalse(const TCHAR* What, bool Value)
{
	if (Value)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be false."), What), 1);
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestNull(const TCHAR* What, const void* Pointer)
{
	if (Pointer != nullptr)
	{
		AddError(FString::Printf(TEXT("Expected '%s' to be null."), What), 1);
		return false;
	}
	return true;
}

FAutomationTestFramework& FAutomationTestFramework::Get()
{
	static FAutomationTestFramework Framework;
	return Framework;
}

FAutomationTestFramework::FAutomationTestFramework()
	: CurrentTest(nullptr)
	, bCurrentRunResult(false)
	, CurrentStartTime(0.0)
	, LogListenerHandle(INDEX_NONE)
	, FrameStepHandle(INDEX_NONE)
{
	// As in the editor, a line of Error verbosity written while a check runs is an error of that check, whatever
	// thread wrote it.
	LogListenerHandle = StandinLog::AddListener([this](const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)
	{
		OnLogLine(Verbosity, Message);
	});
	FrameStepHandle = StandinFrame::AddStep(EStandinFrameStep::Automation, [this]()
	{
		ExecuteLatentCommands();
	});
}

FAutomationTestFramework::~FAutomationTestFramework()
{
	StandinFrame::RemoveStep(FrameStepHandle);
	StandinLog::RemoveListener(LogListenerHandle);
}

void FAutomationTestFramework::OnLogLine(ELogVerbosity::Type Verbosity, const FString& Message)
{
	if (Verbosity != ELogVerbosity::Error && Verbosity != ELogVerbosity::Warning)
	{
		return;
	}
	FScopeLock Lock(&CurrentTestLock);
	if (CurrentTest == nullptr)
	{
		return;
	}
	if (Verbosity == ELogVerbosity::Error)
	{
		CurrentTest->AddError(Message);
	}
	else
	{
		CurrentTest->AddWarning(Message);
	}
}

bool FAutomationTestFramework::RegisterAutomationTest(const FString& InTestNameToRegister, FAutomationTestBase* InTestToRegister)
{
	if (AutomationTestClassNameToInstanceMap.Contains(InTestNameToRegister))
	{
		return false;
	}
	AutomationTestClassNameToInstanceMap.Add(InTestNameToRegister, InTestToRegister);
	return true;
}

bool FAutomationTestFramework::UnregisterAutomationTest(const FString& InTestNameToUnregister)
{
	FAutomationTestBase* const* Found = AutomationTestClassNameToInstanceMap.Find(InTestNameToUnregister);
	if (Found == nullptr)
	{
		return false;
	}
	{
		// A check unloaded while it runs must not stay reachable from log capture.
		FScopeLock Lock(&CurrentTestLock);
		if (CurrentTest == *Found)
		{
			CurrentTest = nullptr;
		}
	}
	AutomationTestClassNameToInstanceMap.Remove(InTestNameToUnregister);
	return true;
}

bool FAutomationTestFramework::ContainsTest(const FString& InTestName) const
{
	return AutomationTestClassNameToInstanceMap.Contains(InTestName);
}

void FAutomationTestFramework::GetValidTestNames(TArray<FAutomationTestInfo>& TestInfo) const
{
	for (const TPair<FString, FAutomationTestBase*>& Pair : AutomationTestClassNameToInstanceMap)
	{
		const FAutomationTestBase* Test = Pair.Value;
		TArray<FString> BeautifiedNames;
		TArray<FString> Commands;
		Test->GetTests(BeautifiedNames, Commands);
		for (int32 Index = 0; Index < BeautifiedNames.Num(); ++Index)
		{
			const FString Command = Commands.IsValidIndex(Index) ? Commands[Index] : FString();
			TestInfo.Add(FAutomationTestInfo(BeautifiedNames[Index], Pair.Key, Test->GetTestFlags(),
				(int32)Test->GetRequiredDeviceNum(), Command, Test->GetTestSourceFileName(Pair.Key),
				Test->GetTestSourceFileLine(Pair.Key)));
		}
	}
}

bool FAutomationTestFramework::StartTestByName(const FString& InTestToRun, const int32 InRoleIndex)
{
	checkf(IsInGameThread(), TEXT("FAutomationTestFramework::StartTestByName called outside the game thread"));

	FString ClassName = InTestToRun;
	FString Parameters;
	int32 BlankIndex = INDEX_NONE;
	if (InTestToRun.FindChar(TEXT(' '), BlankIndex))
	{
		ClassName = InTestToRun.Left(BlankIndex);
		Parameters = InTestToRun.Mid(BlankIndex + 1);
	}

	FAutomationTestBase* const* Found = AutomationTestClassNameToInstanceMap.Find(ClassName);
	if (Found == nullptr || CurrentTest != nullptr || LatentCommands.Num() > 0)
	{
		return false;
	}

	FAutomationTestBase* Test = *Found;
	Test->ClearExecutionInfo();
	{
		FScopeLock Lock(&CurrentTestLock);
		CurrentTest = Test;
	}
	CurrentStartTime = FPlatformTime::Seconds();
	bCurrentRunResult = Test->RunTest(Parameters);
	return true;
}

bool FAutomationTestFramework::StopTest(FAutomationTestExecutionInfo& OutExecutionInfo)
{
	checkf(IsInGameThread(), TEXT("FAutomationTestFramework::StopTest called outside the game thread"));

	FAutomationTestBase* Test = nullptr;
	{
		// From here on, log lines no longer belong to the check.
		FScopeLock Lock(&CurrentTestLock);
		Test = CurrentTest;
		CurrentTest = nullptr;
	}
	if (Test == nullptr)
	{
		return false;
	}

	Test->GetExecutionInfo(OutExecutionInfo);
	OutExecutionInfo.bSuccessful = bCurrentRunResult && OutExecutionInfo.GetErrorTotal() == 0;
	OutExecutionInfo.Duration = FPlatformTime::Seconds() - CurrentStartTime;
	bCurrentRunResult = false;
	return OutExecutionInfo.bSuccessful;
}

FAutomationTestBase* FAutomationTestFramework::GetCurrentTest() const
{
	FScopeLock Lock(&CurrentTestLock);
	return CurrentTest;
}

void FAutomationTestFramework::EnqueueLatentCommand(TSharedPtr<IAutomationLatentCommand> NewCommand)
{
	checkf(IsInGameThread(), TEXT("FAutomationTestFramework::EnqueueLatentCommand called outside the game thread"));
	check(NewCommand.IsValid());
	LatentCommands.Add(MoveTemp(NewCommand));
}

bool FAutomationTestFramework::ExecuteLatentCommands()
{
	checkf(IsInGameThread(), TEXT("FAutomationTestFramework::ExecuteLatentCommands called outside the game thread"));

	const bool bWasEmpty = LatentCommands.Num() == 0;
	while (LatentCommands.Num() > 0)
	{
		// A shared copy keeps the head alive while it updates, even if it queues more commands (which may move the
		// array) or something it calls reaches into the queue.
		TSharedPtr<IAutomationLatentCommand> Head = LatentCommands[0];
		if (!Head->InternalUpdate())
		{
			break;
		}
		LatentCommands.RemoveAt(0);
		// Release it now: its captures (fixtures, sandboxes, fake services) are destroyed here, on the game thread,
		// with the queue already consistent.
		Head.Reset();
	}
	return bWasEmpty;
}

bool StandinAutomation::IsLatentQueueEmpty()
{
	return FAutomationTestFramework::Get().LatentCommands.Num() == 0;
}

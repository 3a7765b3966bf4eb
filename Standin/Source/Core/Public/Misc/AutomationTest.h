#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "HAL/CriticalSection.h"
#include "Logging/LogVerbosity.h"
#include "Math/UnrealMathUtility.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "Standin/StandinAutomation.h"

/** Where a check may run and which group of checks it belongs to. Combined with | into a uint32. */
namespace EAutomationTestFlags
{
	enum Type
	{
		EditorContext = 0x00000001,
		ClientContext = 0x00000002,
		ServerContext = 0x00000004,
		CommandletContext = 0x00000008,
		ApplicationContextMask = EditorContext | ClientContext | ServerContext | CommandletContext,

		SmokeFilter = 0x01000000,
		EngineFilter = 0x02000000,
		ProductFilter = 0x04000000,
		PerfFilter = 0x08000000,
		StressFilter = 0x10000000,
		NegativeFilter = 0x20000000,
		FilterMask = SmokeFilter | EngineFilter | ProductFilter | PerfFilter | StressFilter | NegativeFilter,
	};
}

/** The kind of one recorded entry of a check run. */
enum class EAutomationEventType : uint8
{
	Info,
	Warning,
	Error,
};

/** One thing a check reported: its kind, its text and the context the check had set. */
struct CORE_API FAutomationEvent
{
	FAutomationEvent(EAutomationEventType InType, const FString& InMessage);
	FAutomationEvent(EAutomationEventType InType, const FString& InMessage, const FString& InContext);

	EAutomationEventType Type;
	FString Message;
	FString Context;
};

/** An event together with the source position it is attributed to (the check's declaration; no stack walk). */
struct CORE_API FAutomationExecutionEntry
{
	FAutomationExecutionEntry(const FAutomationEvent& InEvent, const FString& InFilename = FString(), int32 InLineNumber = 0);

	FAutomationEvent Event;
	FString Filename;
	int32 LineNumber;
};

/** The record of one check run: success, the entries in the order they were added, counts and duration. */
struct CORE_API FAutomationTestExecutionInfo
{
	FAutomationTestExecutionInfo();

	/** Empties the record (entries, counts, context, duration) and resets success to false. */
	void Clear();

	/** Appends an entry and counts errors and warnings. StackOffset is accepted and ignored. */
	void AddEvent(const FAutomationEvent& Event, int32 StackOffset = 0);
	void AddWarning(const FString& WarningMessage);
	void AddError(const FString& ErrorMessage);

	/** Appends an entry that already carries its source position, counting errors and warnings. */
	void AddEntry(const FAutomationExecutionEntry& Entry);

	const TArray<FAutomationExecutionEntry>& GetEntries() const { return Entries; }
	int32 GetErrorTotal() const { return Errors; }
	int32 GetWarningTotal() const { return Warnings; }

	/** Filled by FAutomationTestFramework::StopTest: RunTest returned true and no error was recorded. */
	bool bSuccessful;

	/** The text the check set with SetTestContext, carried into entries added afterwards. */
	FString Context;

	/** Seconds from the start of RunTest to StopTest. */
	double Duration;

private:
	TArray<FAutomationExecutionEntry> Entries;
	int32 Errors;
	int32 Warnings;
};

/** What the framework knows of one registered check, as listed by GetValidTestNames. */
class CORE_API FAutomationTestInfo
{
public:
	FAutomationTestInfo(const FString& InDisplayName, const FString& InTestName, const uint32 InTestFlags,
		const int32 InNumParticipantsRequired, const FString& InParameterName, const FString& InSourceFile,
		int32 InSourceFileLine);

	/** The registered name ("Kolvex.Auth.Login"). */
	const FString& GetDisplayName() const { return DisplayName; }

	/** The class name the check registered under ("FKolvexLoginTest"); StartTestByName takes it. */
	const FString& GetTestName() const { return TestName; }

	/** The command of this entry (empty for simple checks). */
	const FString& GetTestParameter() const { return TestParameter; }

	const FString& GetSourceFile() const { return SourceFile; }
	int32 GetSourceFileLine() const { return SourceFileLine; }
	uint32 GetTestFlags() const { return TestFlags; }
	int32 GetNumParticipantsRequired() const { return NumParticipantsRequired; }

private:
	FString DisplayName;
	FString TestName;
	FString TestParameter;
	FString SourceFile;
	int32 SourceFileLine;
	uint32 TestFlags;
	int32 NumParticipantsRequired;
};

/**
 * A step of a check that the framework updates once per frame, after RunTest has returned, until Update returns
 * true. Game thread only.
 */
class CORE_API IAutomationLatentCommand : public TSharedFromThis<IAutomationLatentCommand>
{
public:
	virtual ~IAutomationLatentCommand() {}

	/** One frame's work; returns true when the command is done. */
	virtual bool Update() = 0;

private:
	/** Called by the framework only: records the start time on the first call, then updates. */
	bool InternalUpdate();

	friend class FAutomationTestFramework;

protected:
	IAutomationLatentCommand()
		: StartTime(0.0)
	{
	}

	/** Platform seconds since the first update. */
	double GetCurrentRunTime() const;

	/** FPlatformTime::Seconds() of the first update; 0.0 until then. */
	double StartTime;
};

/** A latent command that calls one function per update and is done when it returns true. */
class CORE_API FFunctionLatentCommand : public IAutomationLatentCommand
{
public:
	FFunctionLatentCommand(TFunction<bool()> InLatentPredicate)
		: LatentPredicate(MoveTemp(InLatentPredicate))
	{
	}

	virtual ~FFunctionLatentCommand() {}

	virtual bool Update() override
	{
		return LatentPredicate();
	}

private:
	TFunction<bool()> LatentPredicate;
};

/**
 * The base of every automation check. Constructing an instance registers it with the framework under InName (the
 * class name); destroying it unregisters it. The expectation operations record a failure and let the check go on.
 * Recording (AddError, AddWarning, AddInfo, AddEvent) is safe from any thread; everything else is game-thread work.
 */
class CORE_API FAutomationTestBase
{
public:
	FAutomationTestBase(const FString& InName, const bool bInComplexTask);

	/** Unregisters the name, but only while the framework still maps it to this instance. */
	virtual ~FAutomationTestBase();

	virtual uint32 GetTestFlags() const = 0;
	virtual uint32 GetRequiredDeviceNum() const = 0;
	virtual FString GetTestSourceFileName() const { return FString(); }
	virtual int32 GetTestSourceFileLine() const { return 0; }
	virtual FString GetTestSourceFileName(const FString& InTestName) const { return GetTestSourceFileName(); }
	virtual int32 GetTestSourceFileLine(const FString& InTestName) const { return GetTestSourceFileLine(); }

protected:
	/** Adds the names and commands this check offers; a simple check adds its registered name and "". */
	virtual void GetTests(TArray<FString>& OutBeautifiedNames, TArray<FString>& OutTestCommands) const = 0;

	/** The check's body; false when it could not go on. Called by the framework on the game thread. */
	virtual bool RunTest(const FString& Parameters) = 0;

	/** The registered name the framework lists and runs by. */
	virtual FString GetBeautifiedTestName() const = 0;

public:
	/** Asset and open-command texts of content-driven checks; empty for every check here. */
	virtual FString GetTestAssetPath(const FString& Parameter) const { return FString(); }
	virtual FString GetTestOpenCommand(const FString& Parameter) const { return FString(); }

	/** Records an error; the check goes on. Any thread. StackOffset is accepted and ignored. */
	void AddError(const FString& InError, int32 StackOffset = 0);

	/** Records InError when bCondition is false; returns bCondition. Any thread. */
	bool AddErrorIfFalse(bool bCondition, const FString& InError, int32 StackOffset = 0);

	/** Records a warning; warnings never fail a check. Any thread. */
	void AddWarning(const FString& InWarning, int32 StackOffset = 0);

	/** Records an information entry. Any thread. */
	void AddInfo(const FString& InLogItem, int32 StackOffset = 0);

	/** Records an event of any kind. Any thread. */
	void AddEvent(const FAutomationEvent& InEvent, int32 StackOffset = 0);

	/** Whether the current record holds an error. Any thread. */
	bool HasAnyErrors() const;

	/** Empties the record; the framework calls it when a run starts. */
	void ClearExecutionInfo();

	/** Copies the current record. Any thread. */
	void GetExecutionInfo(FAutomationTestExecutionInfo& OutInfo) const;

	/** Sets the context text carried by entries added from now on. */
	void SetTestContext(FString Context);

	/** The registration name (the class name). */
	const FString& GetTestName() const { return TestName; }

	bool IsComplexTask() const { return bComplexTask; }

	bool TestEqual(const TCHAR* What, const int32 Actual, const int32 Expected);
	bool TestEqual(const TCHAR* What, const int64 Actual, const int64 Expected);
	bool TestEqual(const TCHAR* What, const float Actual, const float Expected, float Tolerance = KINDA_SMALL_NUMBER);
	bool TestEqual(const TCHAR* What, const double Actual, const double Expected, double Tolerance = KINDA_SMALL_NUMBER);

	/** Text comparisons are exact (letter case counts). */
	bool TestEqual(const TCHAR* What, const FString& Actual, const TCHAR* Expected);
	bool TestEqual(const TCHAR* What, const TCHAR* Actual, const FString& Expected);
	bool TestEqual(const TCHAR* What, const FString& Actual, const FString& Expected);
	bool TestEqual(const TCHAR* What, const TCHAR* Actual, const TCHAR* Expected);

	bool TestEqual(const FString& What, const int32 Actual, const int32 Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	bool TestEqual(const FString& What, const int64 Actual, const int64 Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	bool TestEqual(const FString& What, const float Actual, const float Expected, float Tolerance = KINDA_SMALL_NUMBER)
	{
		return TestEqual(*What, Actual, Expected, Tolerance);
	}

	bool TestEqual(const FString& What, const double Actual, const double Expected, double Tolerance = KINDA_SMALL_NUMBER)
	{
		return TestEqual(*What, Actual, Expected, Tolerance);
	}

	bool TestEqual(const FString& What, const FString& Actual, const TCHAR* Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	bool TestEqual(const FString& What, const TCHAR* Actual, const FString& Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	bool TestEqual(const FString& What, const FString& Actual, const FString& Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	bool TestEqual(const FString& What, const TCHAR* Actual, const TCHAR* Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	/** Compares with the type's own operator != (a TArray<FString> therefore ignores case). */
	template<typename ValueType>
	bool TestEqual(const TCHAR* What, const ValueType& Actual, const ValueType& Expected)
	{
		if (Expected != Actual)
		{
			AddError(FString::Printf(TEXT("%s: The two values are not equal."), What), 1);
			return false;
		}
		return true;
	}

	template<typename ValueType>
	bool TestEqual(const FString& What, const ValueType& Actual, const ValueType& Expected)
	{
		return TestEqual(*What, Actual, Expected);
	}

	/** Compares with the type's own operator ==. */
	template<typename ValueType>
	bool TestNotEqual(const TCHAR* What, const ValueType& Actual, const ValueType& Expected)
	{
		if (Expected == Actual)
		{
			AddError(FString::Printf(TEXT("%s: The two values are equal."), What), 1);
			return false;
		}
		return true;
	}

	template<typename ValueType>
	bool TestNotEqual(const FString& What, const ValueType& Actual, const ValueType& Expected)
	{
		return TestNotEqual(*What, Actual, Expected);
	}

	bool TestTrue(const TCHAR* What, bool Value);
	bool TestTrue(const FString& What, bool Value)
	{
		return TestTrue(*What, Value);
	}

	bool TestFalse(const TCHAR* What, bool Value);
	bool TestFalse(const FString& What, bool Value)
	{
		return TestFalse(*What, Value);
	}

	bool TestNull(const TCHAR* What, const void* Pointer);
	bool TestNull(const FString& What, const void* Pointer)
	{
		return TestNull(*What, Pointer);
	}

	/** Raw pointers only: shared pointers are passed with .Get() or tested with TestValid. */
	template<typename ValueType>
	bool TestNotNull(const TCHAR* What, const ValueType* Pointer)
	{
		if (Pointer == nullptr)
		{
			AddError(FString::Printf(TEXT("Expected '%s' to be not null."), What), 1);
			return false;
		}
		return true;
	}

	template<typename ValueType>
	bool TestNotNull(const FString& What, const ValueType* Pointer)
	{
		return TestNotNull(*What, Pointer);
	}

	template<typename ValueType>
	bool TestValid(const TCHAR* What, const TSharedPtr<ValueType>& SharedPointer)
	{
		if (!SharedPointer.IsValid())
		{
			AddError(FString::Printf(TEXT("Expected '%s' to be valid."), What), 1);
			return false;
		}
		return true;
	}

	template<typename ValueType>
	bool TestValid(const FString& What, const TSharedPtr<ValueType>& SharedPointer)
	{
		return TestValid(*What, SharedPointer);
	}

	template<typename ValueType>
	bool TestInvalid(const TCHAR* What, const TSharedPtr<ValueType>& SharedPointer)
	{
		if (SharedPointer.IsValid())
		{
			AddError(FString::Printf(TEXT("Expected '%s' to be invalid."), What), 1);
			return false;
		}
		return true;
	}

	template<typename ValueType>
	bool TestInvalid(const FString& What, const TSharedPtr<ValueType>& SharedPointer)
	{
		return TestInvalid(*What, SharedPointer);
	}

private:
	friend class FAutomationTestFramework;

	/** The registration name (the class name). */
	FString TestName;

	/** Set for checks that offer several commands; false for every simple check. */
	bool bComplexTask;

	/** Guards ExecutionInfo: log capture records from whatever thread writes a line. */
	mutable FCriticalSection ExecutionInfoLock;

	/** The record of the current (or last) run. */
	FAutomationTestExecutionInfo ExecutionInfo;
};

/**
 * The process's one automation framework: the registry of checks, the current run and the queue of latent commands.
 * Operations that change the queue or the current check are game-thread only and fail fatally elsewhere. While a
 * check is current, log lines of verbosity Error become errors of that check and Warning lines its warnings.
 */
class CORE_API FAutomationTestFramework
{
public:
	/** The framework; a function-local static, so it is safe to reach from static construction. */
	static FAutomationTestFramework& Get();

	/** Adds a check under its class name; false, changing nothing, when the name is taken. */
	bool RegisterAutomationTest(const FString& InTestNameToRegister, FAutomationTestBase* InTestToRegister);

	/** Removes a name; false when it is not registered. */
	bool UnregisterAutomationTest(const FString& InTestNameToUnregister);

	/** Whether a check is registered under this class name. */
	bool ContainsTest(const FString& InTestName) const;

	/** Lists every entry of every registered check, in registration order. */
	void GetValidTestNames(TArray<FAutomationTestInfo>& TestInfo) const;

	/**
	 * Makes the named check current, clears its record and calls RunTest. InTestToRun is the class name, optionally
	 * followed by a blank and the parameters. False when the name is unknown, a check is already current or latent
	 * commands are still queued. Game thread only.
	 */
	bool StartTestByName(const FString& InTestToRun, const int32 InRoleIndex);

	/**
	 * Ends the current run and copies its record out: success means RunTest returned true and no error was
	 * recorded. Returns that success; false without a current check. Game thread only.
	 */
	bool StopTest(FAutomationTestExecutionInfo& OutExecutionInfo);

	/** The running check, or null. */
	FAutomationTestBase* GetCurrentTest() const;

	/** Appends a command to the tail of the process's one queue. Game thread only. */
	void EnqueueLatentCommand(TSharedPtr<IAutomationLatentCommand> NewCommand);

	/**
	 * One frame's update of the queue: the head is updated, and each command that finishes is released at once and
	 * lets the next one update in the same frame. Returns true when the queue was empty on entry. Game thread only.
	 */
	bool ExecuteLatentCommands();

	FAutomationTestFramework(const FAutomationTestFramework&) = delete;
	FAutomationTestFramework& operator=(const FAutomationTestFramework&) = delete;

private:
	friend class FAutomationTestBase;
	friend bool StandinAutomation::IsLatentQueueEmpty();

	FAutomationTestFramework();
	~FAutomationTestFramework();

	/** Log capture: records Error and Warning lines on the current check. Any thread. */
	void OnLogLine(ELogVerbosity::Type Verbosity, const FString& Message);

	/** Registered checks by class name, in registration order. */
	TMap<FString, FAutomationTestBase*> AutomationTestClassNameToInstanceMap;

	/** Guards CurrentTest for log capture from other threads. */
	mutable FCriticalSection CurrentTestLock;

	FAutomationTestBase* CurrentTest;
	bool bCurrentRunResult;
	double CurrentStartTime;

	TArray<TSharedPtr<IAutomationLatentCommand>> LatentCommands;

	int32 LogListenerHandle;
	int32 FrameStepHandle;
};

// Defines a check class with one command, RunTest declared for the check's source file to define.
#define IMPLEMENT_SIMPLE_AUTOMATION_TEST_PRIVATE(TClass, TBaseClass, PrettyName, TFlags, FileName, LineNumber) \
	class TClass : public TBaseClass \
	{ \
	public: \
		TClass(const FString& InName) \
			: TBaseClass(InName, false) \
		{ \
			static_assert(((TFlags) & EAutomationTestFlags::ApplicationContextMask) != 0, \
				"AutomationTest has no application flag. It shouldn't run."); \
			static_assert(((TFlags) & EAutomationTestFlags::FilterMask) == EAutomationTestFlags::SmokeFilter \
				|| ((TFlags) & EAutomationTestFlags::FilterMask) == EAutomationTestFlags::EngineFilter \
				|| ((TFlags) & EAutomationTestFlags::FilterMask) == EAutomationTestFlags::ProductFilter \
				|| ((TFlags) & EAutomationTestFlags::FilterMask) == EAutomationTestFlags::PerfFilter \
				|| ((TFlags) & EAutomationTestFlags::FilterMask) == EAutomationTestFlags::StressFilter \
				|| ((TFlags) & EAutomationTestFlags::FilterMask) == EAutomationTestFlags::NegativeFilter, \
				"All AutomationTests must have exactly 1 filter type specified."); \
		} \
		virtual uint32 GetTestFlags() const override { return (TFlags); } \
		virtual uint32 GetRequiredDeviceNum() const override { return 1; } \
		virtual FString GetTestSourceFileName() const override { return TEXT(FileName); } \
		virtual int32 GetTestSourceFileLine() const override { return LineNumber; } \
	protected: \
		virtual void GetTests(TArray<FString>& OutBeautifiedNames, TArray<FString>& OutTestCommands) const override \
		{ \
			OutBeautifiedNames.Add(PrettyName); \
			OutTestCommands.Add(FString()); \
		} \
		virtual bool RunTest(const FString& Parameters) override; \
		virtual FString GetBeautifiedTestName() const override { return PrettyName; } \
	public: \
		virtual bool IsStressTest() const { return false; } \
	};

#define IMPLEMENT_SIMPLE_AUTOMATION_TEST(TClass, PrettyName, TFlags) \
	IMPLEMENT_SIMPLE_AUTOMATION_TEST_PRIVATE(TClass, FAutomationTestBase, PrettyName, TFlags, __FILE__, __LINE__) \
	namespace \
	{ \
		TClass TClass##AutomationTestInstance(TEXT(#TClass)); \
	}

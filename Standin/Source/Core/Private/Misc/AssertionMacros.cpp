#include "Misc/AssertionMacros.h"

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "Logging/LogMacros.h"
#include "Logging/StandinLogPrivate.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace
{
	/** "<Prefix><Expr> [File:<File>] [Line: <Line>]"; expression and file are source text, hence UTF-8. */
	FString DescribeFailure(const TCHAR* Prefix, const ANSICHAR* Expr, const ANSICHAR* File, int32 Line)
	{
		return FString::Printf(TEXT("%s%s [File:%s] [Line: %d]"), Prefix, UTF8_TO_TCHAR(Expr ? Expr : ""), UTF8_TO_TCHAR(File ? File : ""), Line);
	}

	std::atomic<bool> bAsserting { false };
}

void FDebug::AssertFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Message)
{
	if (bAsserting.exchange(true))
	{
		// A second failure while reporting the first (possibly inside the log itself): stop without the log.
		static const char Text[] = "Assertion failed while reporting an assertion failure\n";
		const ssize_t Ignored = ::write(STDERR_FILENO, Text, sizeof(Text) - 1);
		(void)Ignored;
		std::abort();
	}
	FString Report = DescribeFailure(TEXT("Assertion failed: "), Expr, File, Line);
	FOutputDeviceRedirector::Get()->Serialize(*Report, ELogVerbosity::Error, LogCore.GetCategoryName());
	if (Message && *Message)
	{
		FOutputDeviceRedirector::Get()->Serialize(Message, ELogVerbosity::Error, LogCore.GetCategoryName());
		Report += TEXT("\n");
		Report += Message;
	}
	StandinLogPrivate::FatalExit(Report);
}

void FDebug::EnsureFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Message)
{
	const FString Report = DescribeFailure(TEXT("Ensure condition failed: "), Expr, File, Line);
	FOutputDeviceRedirector::Get()->Serialize(*Report, ELogVerbosity::Error, LogOutputDevice.GetCategoryName());
	if (Message && *Message)
	{
		FOutputDeviceRedirector::Get()->Serialize(Message, ELogVerbosity::Error, LogOutputDevice.GetCategoryName());
	}
	FOutputDeviceRedirector::Get()->Flush();
}

bool FDebug::OptionallyReportEnsure(bool bReport, const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Message)
{
	if (bReport)
	{
		EnsureFailed(Expr, File, Line, Message);
	}
	return false;
}

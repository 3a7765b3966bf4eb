#pragma once

#include "CoreTypes.h"

/**
 * The fatal and non-fatal failure paths behind check, verify and ensure. Active in every stand-in build type.
 */
struct CORE_API FDebug
{
	/** Writes "Assertion failed: <Expr> [File:<File>] [Line: <Line>]" and Message, flushes the log and aborts. */
	[[noreturn]] static void AssertFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Message = nullptr);

	/** Logs the Error line "Ensure condition failed: <Expr> [File:<File>] [Line: <Line>]" and Message; returns. */
	static void EnsureFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Message = nullptr);

	/** Calls EnsureFailed when bReport is set; always returns false (the failed condition's value). */
	static bool OptionallyReportEnsure(bool bReport, const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Message);
};

#define check(expr) \
	do { if (UNLIKELY(!(expr))) { FDebug::AssertFailed(#expr, __FILE__, __LINE__); } } while (0)
#define checkf(expr, format, ...) \
	do { if (UNLIKELY(!(expr))) { FDebug::AssertFailed(#expr, __FILE__, __LINE__, *FString::Printf(format, ##__VA_ARGS__)); } } while (0)
#define verify(expr) \
	do { if (UNLIKELY(!(expr))) { FDebug::AssertFailed(#expr, __FILE__, __LINE__); } } while (0)
#define verifyf(expr, format, ...) \
	do { if (UNLIKELY(!(expr))) { FDebug::AssertFailed(#expr, __FILE__, __LINE__, *FString::Printf(format, ##__VA_ARGS__)); } } while (0)
#define checkNoEntry() FDebug::AssertFailed("Enclosing block should never be called", __FILE__, __LINE__)
#define unimplemented() FDebug::AssertFailed("Unimplemented function called", __FILE__, __LINE__)
#define checkSlow(expr) do { } while (0)
#define checkfSlow(expr, format, ...) do { } while (0)
#define verifySlow(expr) do { (void)(expr); } while (0)

// ensure: reports once per call site (every time for ensureAlways) and yields the expression's value.
#define KOLVEX_STANDIN_FIRST_TIME_HERE() ([]() { static bool bSeen = false; const bool bFirst = !bSeen; bSeen = true; return bFirst; }())

#define ensure(expr) \
	(LIKELY(!!(expr)) || FDebug::OptionallyReportEnsure(KOLVEX_STANDIN_FIRST_TIME_HERE(), #expr, __FILE__, __LINE__, nullptr))
#define ensureMsgf(expr, format, ...) \
	(LIKELY(!!(expr)) || FDebug::OptionallyReportEnsure(KOLVEX_STANDIN_FIRST_TIME_HERE(), #expr, __FILE__, __LINE__, *FString::Printf(format, ##__VA_ARGS__)))
#define ensureAlways(expr) \
	(LIKELY(!!(expr)) || FDebug::OptionallyReportEnsure(true, #expr, __FILE__, __LINE__, nullptr))
#define ensureAlwaysMsgf(expr, format, ...) \
	(LIKELY(!!(expr)) || FDebug::OptionallyReportEnsure(true, #expr, __FILE__, __LINE__, *FString::Printf(format, ##__VA_ARGS__)))

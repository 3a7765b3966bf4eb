#pragma once

#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

#include <atomic>

/**
 * A log category: its name and current level. Lines below the level are dropped before they are formatted. The level
 * may be changed from any thread.
 */
struct CORE_API FLogCategoryBase
{
	FLogCategoryBase(const TCHAR* CategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity);

	/** Whether a line of VerbosityLevel would be dropped. */
	FORCEINLINE bool IsSuppressed(ELogVerbosity::Type VerbosityLevel) const
	{
		return !((VerbosityLevel & ELogVerbosity::VerbosityMask) <= Verbosity.load(std::memory_order_relaxed));
	}

	/** The category's name, which is its identifier ("LogKolvex"). */
	FORCEINLINE const FName& GetCategoryName() const { return CategoryFName; }

	/** The current level. */
	FORCEINLINE ELogVerbosity::Type GetVerbosity() const { return ELogVerbosity::Type(Verbosity.load(std::memory_order_relaxed)); }

	/** Sets the current level, never above the category's compile-time level. */
	void SetVerbosity(ELogVerbosity::Type NewVerbosity);

	/** Returns to the declared default level. */
	void ResetToDefault() { SetVerbosity(DefaultVerbosity); }

private:
	std::atomic<uint8> Verbosity;
	ELogVerbosity::Type DefaultVerbosity;
	ELogVerbosity::Type CompileTimeVerbosity;
	FName CategoryFName;
};

/** A category with its levels fixed at compile time, as the DECLARE/DEFINE macros make it. */
template <ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity>
struct FLogCategory : public FLogCategoryBase
{
	static_assert((InDefaultVerbosity & ELogVerbosity::VerbosityMask) < ELogVerbosity::NumVerbosity, "Bogus default verbosity.");
	static_assert(InCompileTimeVerbosity < ELogVerbosity::NumVerbosity, "Bogus compile time verbosity.");

	enum
	{
		CompileTimeVerbosity = (int32)InCompileTimeVerbosity
	};

	FORCEINLINE FLogCategory(const TCHAR* CategoryName)
		: FLogCategoryBase(CategoryName, InDefaultVerbosity, InCompileTimeVerbosity)
	{
	}
};

#pragma once

#include "CoreTypes.h"

#include <utility>

namespace ScopeExitSupport
{
	/** Runs its function when it goes out of scope. */
	template <typename FuncType>
	class TScopeGuard
	{
	public:
		explicit TScopeGuard(FuncType&& InFunc)
			: Func(std::move(InFunc))
		{
		}

		TScopeGuard(TScopeGuard&& Other)
			: Func(std::move(Other.Func))
			, bActive(Other.bActive)
		{
			Other.bActive = false;
		}

		TScopeGuard(const TScopeGuard&) = delete;
		TScopeGuard& operator=(const TScopeGuard&) = delete;

		~TScopeGuard()
		{
			if (bActive)
			{
				Func();
			}
		}

	private:
		FuncType Func;
		bool bActive = true;
	};

	struct FScopeGuardSyntaxSupport
	{
		template <typename FuncType>
		TScopeGuard<FuncType> operator+(FuncType&& InFunc)
		{
			return TScopeGuard<FuncType>(std::forward<FuncType>(InFunc));
		}
	};
}

/**
 * Runs the following block when the enclosing scope ends, by any path (return, break, the end of the block):
 *
 *	ON_SCOPE_EXIT
 *	{
 *		Archive.Close();
 *	};
 */
#define ON_SCOPE_EXIT const auto PREPROCESSOR_JOIN(ScopeGuard_, __LINE__) = ::ScopeExitSupport::FScopeGuardSyntaxSupport() + [&]()

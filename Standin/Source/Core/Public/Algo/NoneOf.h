#pragma once

#include "CoreTypes.h"

namespace Algo
{
	/** True when Predicate holds for no element. */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE bool NoneOf(const RangeType& Range, PredicateType Predicate)
	{
		for (const auto& Element : Range)
		{
			if (Predicate(Element))
			{
				return false;
			}
		}
		return true;
	}
}

#pragma once

#include "CoreTypes.h"

namespace Algo
{
	/** True when every element converts to true (true for an empty range). */
	template <typename RangeType>
	FORCEINLINE bool AllOf(const RangeType& Range)
	{
		for (const auto& Element : Range)
		{
			if (!Element)
			{
				return false;
			}
		}
		return true;
	}

	/** True when Predicate holds for every element (true for an empty range). */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE bool AllOf(const RangeType& Range, PredicateType Predicate)
	{
		for (const auto& Element : Range)
		{
			if (!Predicate(Element))
			{
				return false;
			}
		}
		return true;
	}
}

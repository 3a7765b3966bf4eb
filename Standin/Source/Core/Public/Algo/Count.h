#pragma once

#include "CoreTypes.h"

namespace Algo
{
	/** Number of elements equal to Value. */
	template <typename RangeType, typename ValueType>
	FORCEINLINE SIZE_T Count(const RangeType& Range, const ValueType& Value)
	{
		SIZE_T Result = 0;
		for (const auto& Element : Range)
		{
			if (Element == Value)
			{
				++Result;
			}
		}
		return Result;
	}

	/** Number of elements for which Predicate holds. */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE SIZE_T CountIf(const RangeType& Range, PredicateType Predicate)
	{
		SIZE_T Result = 0;
		for (const auto& Element : Range)
		{
			if (Predicate(Element))
			{
				++Result;
			}
		}
		return Result;
	}
}

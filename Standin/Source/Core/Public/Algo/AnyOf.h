#pragma once

#include "CoreTypes.h"

namespace Algo
{
	/** True when some element converts to true. */
	template <typename RangeType>
	FORCEINLINE bool AnyOf(const RangeType& Range)
	{
		for (const auto& Element : Range)
		{
			if (Element)
			{
				return true;
			}
		}
		return false;
	}

	/** True when Predicate holds for some element. */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE bool AnyOf(const RangeType& Range, PredicateType Predicate)
	{
		for (const auto& Element : Range)
		{
			if (Predicate(Element))
			{
				return true;
			}
		}
		return false;
	}
}

#pragma once

#include "CoreTypes.h"

#include <iterator>

namespace Algo
{
	/** A pointer to the first element equal to Value, or null. */
	template <typename RangeType, typename ValueType>
	FORCEINLINE auto Find(RangeType& Range, const ValueType& Value) -> decltype(&*std::begin(Range))
	{
		for (auto& Element : Range)
		{
			if (Element == Value)
			{
				return &Element;
			}
		}
		return nullptr;
	}

	/** A pointer to the first element for which Predicate holds, or null. */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE auto FindByPredicate(RangeType& Range, PredicateType Predicate) -> decltype(&*std::begin(Range))
	{
		for (auto& Element : Range)
		{
			if (Predicate(Element))
			{
				return &Element;
			}
		}
		return nullptr;
	}
}

#pragma once

#include "CoreTypes.h"

#include <algorithm>
#include <iterator>

namespace Algo
{
	/** Sorts a range with operator<, keeping equal elements in order. */
	template <typename RangeType>
	FORCEINLINE void StableSort(RangeType&& Range)
	{
		std::stable_sort(std::begin(Range), std::end(Range));
	}

	/** Sorts a range with Predicate, keeping equal elements in order. */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE void StableSort(RangeType&& Range, PredicateType Predicate)
	{
		std::stable_sort(std::begin(Range), std::end(Range), Predicate);
	}

	template <typename RangeType, typename ProjectionType>
	FORCEINLINE void StableSortBy(RangeType&& Range, ProjectionType Projection)
	{
		std::stable_sort(std::begin(Range), std::end(Range), [&Projection](const auto& A, const auto& B) { return Projection(A) < Projection(B); });
	}
}

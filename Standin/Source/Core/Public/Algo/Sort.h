#pragma once

#include "CoreTypes.h"

#include <algorithm>
#include <iterator>

namespace Algo
{
	/** Sorts a range (anything with begin/end) with operator<. Unlike TArray::Sort, pointers are not dereferenced. */
	template <typename RangeType>
	FORCEINLINE void Sort(RangeType&& Range)
	{
		std::sort(std::begin(Range), std::end(Range));
	}

	/** Sorts a range with Predicate(A, B) meaning "A goes before B". */
	template <typename RangeType, typename PredicateType>
	FORCEINLINE void Sort(RangeType&& Range, PredicateType Predicate)
	{
		std::sort(std::begin(Range), std::end(Range), Predicate);
	}

	/** Sorts by a projection of each element, with operator< on the projections. */
	template <typename RangeType, typename ProjectionType>
	FORCEINLINE void SortBy(RangeType&& Range, ProjectionType Projection)
	{
		std::sort(std::begin(Range), std::end(Range), [&Projection](const auto& A, const auto& B) { return Projection(A) < Projection(B); });
	}

	template <typename RangeType, typename ProjectionType, typename PredicateType>
	FORCEINLINE void SortBy(RangeType&& Range, ProjectionType Projection, PredicateType Predicate)
	{
		std::sort(std::begin(Range), std::end(Range), [&](const auto& A, const auto& B) { return Predicate(Projection(A), Projection(B)); });
	}
}

#pragma once

#include "CoreTypes.h"

#include <algorithm>
#include <iterator>

namespace Algo
{
	/** Reverses a range in place. */
	template <typename RangeType>
	FORCEINLINE void Reverse(RangeType&& Range)
	{
		std::reverse(std::begin(Range), std::end(Range));
	}
}

#pragma once

#include "CoreTypes.h"

#include <utility>

namespace Algo
{
	/** Init plus every element, added left to right with operator+. */
	template <typename T, typename RangeType>
	FORCEINLINE T Accumulate(const RangeType& Range, T Init)
	{
		for (const auto& Element : Range)
		{
			Init = std::move(Init) + Element;
		}
		return Init;
	}

	/** Init folded with every element through Op(Accumulated, Element). */
	template <typename T, typename RangeType, typename OpType>
	FORCEINLINE T Accumulate(const RangeType& Range, T Init, OpType Op)
	{
		for (const auto& Element : Range)
		{
			Init = Op(std::move(Init), Element);
		}
		return Init;
	}
}

#pragma once

#include "CoreTypes.h"

namespace Algo
{
	/** Adds Trans(Element) to Output (anything with Add) for each element of Input, in order. */
	template <typename InT, typename OutT, typename TransformT>
	FORCEINLINE void Transform(const InT& Input, OutT&& Output, TransformT Trans)
	{
		for (const auto& Value : Input)
		{
			Output.Add(Trans(Value));
		}
	}

	/** The same, only for elements where Predicate holds. */
	template <typename InT, typename OutT, typename PredicateT, typename TransformT>
	FORCEINLINE void TransformIf(const InT& Input, OutT&& Output, PredicateT Predicate, TransformT Trans)
	{
		for (const auto& Value : Input)
		{
			if (Predicate(Value))
			{
				Output.Add(Trans(Value));
			}
		}
	}
}

#pragma once

#include "CoreMinimal.h"

/** A size that may be left to the widget's content (unset). */
struct FOptionalSize
{
	FOptionalSize() = default;

	FOptionalSize(float InSize)
		: Size(InSize)
		, bIsSet(true)
	{
	}

	bool IsSet() const
	{
		return bIsSet;
	}

	float Get() const
	{
		return Size;
	}

	bool operator==(const FOptionalSize& Other) const
	{
		return bIsSet == Other.bIsSet && (!bIsSet || Size == Other.Size);
	}

private:
	float Size = 0.0f;
	bool bIsSet = false;
};

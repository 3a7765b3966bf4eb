/*
 * Holds four side widths, zero by default, which the constructors fill from one, two or four
 * numbers and which compare by exact float equality.
 */
#pragma once

#include "CoreMinimal.h"

/** Space around a widget or inside a slot: uniform, horizontal and vertical, or each side. */
struct FMargin
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	FMargin() = default;

	/* Not explicit, so a plain float converts to a margin. */
	FMargin(float UniformMargin)
		: Left(UniformMargin)
		, Top(UniformMargin)
		, Right(UniformMargin)
		, Bottom(UniformMargin)
	{
	}

	/* FMargin(4, 2) gives Left and Right 4, Top and Bottom 2. */
	FMargin(float Horizontal, float Vertical)
		: Left(Horizontal)
		, Top(Vertical)
		, Right(Horizontal)
		, Bottom(Vertical)
	{
	}

	FMargin(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft)
		, Top(InTop)
		, Right(InRight)
		, Bottom(InBottom)
	{
	}

	bool operator==(const FMargin& Other) const
	{
		return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
	}

	bool operator!=(const FMargin& Other) const
	{
		return !(*this == Other);
	}
};

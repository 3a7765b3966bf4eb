/*
 * Stores two floats, zero unless given, and compares them without a tolerance.
 */
#pragma once

#include "CoreTypes.h"

/** A two-dimensional vector of floats: window sizes, brush sizes. */
struct FVector2D
{
	float X = 0.0f;
	float Y = 0.0f;

	FVector2D() = default;

	FVector2D(float InX, float InY)
		: X(InX)
		, Y(InY)
	{
	}

	bool operator==(const FVector2D& Other) const
	{
		/* A NaN component makes a vector unequal even to itself. */
		return X == Other.X && Y == Other.Y;
	}

	bool operator!=(const FVector2D& Other) const
	{
		return !(*this == Other);
	}

	static const FVector2D ZeroVector;
	static const FVector2D UnitVector;
};

/* Inline lets several source files include these definitions without a link clash. */
inline const FVector2D FVector2D::ZeroVector(0.0f, 0.0f);
inline const FVector2D FVector2D::UnitVector(1.0f, 1.0f);

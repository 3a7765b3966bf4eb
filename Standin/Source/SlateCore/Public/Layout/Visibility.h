#pragma once

#include "CoreMinimal.h"

/** Whether a widget is shown and takes part in hit testing. Comparable values. */
struct SLATECORE_API EVisibility
{
	static const EVisibility Visible;
	static const EVisibility Collapsed;
	static const EVisibility Hidden;
	static const EVisibility HitTestInvisible;
	static const EVisibility SelfHitTestInvisible;
	static const EVisibility All;

	EVisibility()
		: Value(VIS_Visible)
	{
	}

	bool operator==(const EVisibility& Other) const
	{
		return Value == Other.Value;
	}

	bool operator!=(const EVisibility& Other) const
	{
		return Value != Other.Value;
	}

	/** Shown on screen: neither collapsed nor hidden. */
	bool IsVisible() const
	{
		return Value != VIS_Collapsed && Value != VIS_Hidden;
	}

	/** The value's name ("Visible", "Collapsed", ...). */
	FString ToString() const;

private:
	enum EPrivate : uint8
	{
		VIS_Visible,
		VIS_Collapsed,
		VIS_Hidden,
		VIS_HitTestInvisible,
		VIS_SelfHitTestInvisible,
		VIS_All,
	};

	explicit EVisibility(EPrivate InValue)
		: Value(InValue)
	{
	}

	EPrivate Value;
};

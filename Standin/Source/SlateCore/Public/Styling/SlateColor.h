#pragma once

#include "CoreMinimal.h"

/** A colour given directly, or a rule of the style ("use the subdued foreground"), which a test can tell apart. */
struct FSlateColor
{
	enum class ERule : uint8
	{
		Specified,
		Foreground,
		SubduedForeground,
		UseStyle,
	};

	FSlateColor()
		: Rule(ERule::UseStyle)
	{
	}

	FSlateColor(const FLinearColor& InColor)
		: SpecifiedColor(InColor)
		, Rule(ERule::Specified)
	{
	}

	static FSlateColor UseForeground()
	{
		return FSlateColor(ERule::Foreground);
	}

	static FSlateColor UseSubduedForeground()
	{
		return FSlateColor(ERule::SubduedForeground);
	}

	bool IsColorSpecified() const
	{
		return Rule == ERule::Specified;
	}

	const FLinearColor& GetSpecifiedColor() const
	{
		return SpecifiedColor;
	}

	ERule GetRule() const
	{
		return Rule;
	}

	bool operator==(const FSlateColor& Other) const
	{
		return Rule == Other.Rule && (Rule != ERule::Specified || SpecifiedColor == Other.SpecifiedColor);
	}

private:
	explicit FSlateColor(ERule InRule)
		: Rule(InRule)
	{
	}

	FLinearColor SpecifiedColor;
	ERule Rule;
};

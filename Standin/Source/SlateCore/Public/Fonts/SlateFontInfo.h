#pragma once

#include "CoreMinimal.h"

/** A font by typeface name and size; StyleName is the style name it was found by, if any. */
struct FSlateFontInfo
{
	FName TypefaceFontName;
	int32 Size = 0;
	FName StyleName;

	FSlateFontInfo() = default;

	FSlateFontInfo(const FName& InTypefaceFontName, int32 InSize)
		: TypefaceFontName(InTypefaceFontName)
		, Size(InSize)
	{
	}

	bool operator==(const FSlateFontInfo& Other) const
	{
		return TypefaceFontName == Other.TypefaceFontName && Size == Other.Size && StyleName == Other.StyleName;
	}
};

/*
 * Declares a one-child container that exposes its construction arguments as a whole instead of
 * through one getter per setting.
 */
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateStructs.h"
#include "Widgets/SCompoundWidget.h"

/** One child with size overrides. */
class SLATE_API SBox : public SCompoundWidget
{
public:
	/* The size overrides get no default, so an unset one can be told from one that was given. */
	SLATE_BEGIN_ARGS(SBox)
		: _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Fill)
	{
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(FOptionalSize, WidthOverride)
		SLATE_ATTRIBUTE(FOptionalSize, HeightOverride)
		SLATE_ATTRIBUTE(FOptionalSize, MinDesiredWidth)
		SLATE_ATTRIBUTE(FOptionalSize, MinDesiredHeight)
		SLATE_ATTRIBUTE(FOptionalSize, MaxDesiredWidth)
		SLATE_ATTRIBUTE(FOptionalSize, MaxDesiredHeight)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent);

	/** The arguments as given (overrides, alignment, padding). */
	const FArguments& GetArguments() const
	{
		/* The reference is valid only as long as the box; a bound attribute inside it is evaluated
		   when read. */
		return Arguments;
	}

private:
	FArguments Arguments;
};

/*
 * Declares a one-child container whose brush and padding are attributes, so each getter reads the
 * current value, bound or fixed.
 */
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateColor.h"
#include "Widgets/SCompoundWidget.h"

/** A brush around one child, with padding. */
class SLATE_API SBorder : public SCompoundWidget
{
public:
	// Padding defaults to 2 on all four sides here, whereas GetPadding falls back to a zero margin
	// if its attribute is not set.
	SLATE_BEGIN_ARGS(SBorder)
		: _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Fill)
		, _Padding(FMargin(2.0f))
		, _BorderImage(nullptr)
	{
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetContent(TSharedRef<SWidget> InContent);
	const TSharedRef<SWidget>& GetContent() const;

	const FSlateBrush* GetBorderImage() const
	{
		return BorderImage.Get(nullptr);
	}

	FMargin GetPadding() const
	{
		return Padding.Get(FMargin());
	}

	//~ Begin SWidget
	virtual FString GetDumpDetails() const override;
	//~ End SWidget

private:
	// Holds a plain pointer and does not own the brush, which must outlive its use here.
	TAttribute<const FSlateBrush*> BorderImage;
	TAttribute<FMargin> Padding;
};

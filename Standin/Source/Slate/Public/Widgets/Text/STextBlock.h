#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Framework/Text/TextLayout.h"
#include "Styling/SlateColor.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** A piece of text. The text attribute is evaluated whenever it is read. */
class SLATE_API STextBlock : public SWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock)
		: _AutoWrapText(false)
		, _Justification(ETextJustify::Left)
	{
	}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The text now. */
	const FText& GetText() const;

	void SetText(const TAttribute<FText>& InText);

	FSlateFontInfo GetFont() const
	{
		return Font.Get(FSlateFontInfo());
	}

	FSlateColor GetColorAndOpacity() const
	{
		return ColorAndOpacity.Get(FSlateColor());
	}

	bool GetAutoWrapText() const
	{
		return AutoWrapText.Get(false);
	}

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	//~ End SWidget

private:
	TAttribute<FText> Text;
	TAttribute<FSlateFontInfo> Font;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<bool> AutoWrapText;
};

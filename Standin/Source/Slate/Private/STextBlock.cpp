#include "Widgets/Text/STextBlock.h"

void STextBlock::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	AutoWrapText = InArgs._AutoWrapText;
}

const FText& STextBlock::GetText() const
{
	return Text.Get(FText::GetEmpty());
}

void STextBlock::SetText(const TAttribute<FText>& InText)
{
	Text = InText;
}

FText STextBlock::GetDisplayText() const
{
	return GetText();
}

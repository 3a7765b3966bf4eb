#include "Widgets/Layout/SBorder.h"

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	Padding = InArgs._Padding;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding.Get(FMargin()))[InArgs._Content.Widget];
}

void SBorder::SetContent(TSharedRef<SWidget> InContent)
{
	ChildSlot[InContent];
}

const TSharedRef<SWidget>& SBorder::GetContent() const
{
	return ChildSlot.GetWidget();
}

FString SBorder::GetDumpDetails() const
{
	const FSlateBrush* Brush = GetBorderImage();
	return Brush != nullptr && !Brush->StyleName.IsNone() ? FString::Printf(TEXT("(brush %s)"), *Brush->StyleName.ToString()) : FString();
}

#include "Textures/SlateIcon.h"

#include "Styling/SlateStyleRegistry.h"

FSlateIcon::FSlateIcon(const FName& InStyleSetName, const FName& InStyleName)
	: StyleSetName(InStyleSetName)
	, StyleName(InStyleName)
	, bIsSet(true)
{
}

const FSlateBrush* FSlateIcon::GetIcon() const
{
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(StyleSetName);
	return Style != nullptr ? Style->GetBrush(StyleName) : nullptr;
}

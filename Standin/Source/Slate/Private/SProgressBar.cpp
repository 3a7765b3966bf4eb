#include "Widgets/Notifications/SProgressBar.h"

void SProgressBar::Construct(const FArguments& InArgs)
{
	Percent = InArgs._Percent;
}

FString SProgressBar::GetDumpDetails() const
{
	const TOptional<float> Value = GetPercent();
	return Value.IsSet() ? FString::Printf(TEXT("(%.2f)"), Value.GetValue()) : FString(TEXT("(marquee)"));
}

#include "Widgets/Docking/SDockTab.h"

#include "CoreGlobals.h"
#include "SlateModuleState.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

void SDockTab::Construct(const FArguments& InArgs)
{
	TabRole = InArgs._TabRole;
	Label = InArgs._Label;
	ChildSlot[InArgs._Content.Widget];
}

void SDockTab::SetContent(TSharedRef<SWidget> InContent)
{
	ChildSlot[InContent];
}

bool SDockTab::RequestCloseTab()
{
	checkf(IsInGameThread(), TEXT("tabs close on the game thread"));
	FStandinSlateState& State = FStandinSlateState::Get();
	const TSharedRef<SDockTab> Self = StaticCastSharedRef<SDockTab>(AsShared());
	for (TPair<FName, FStandinSlateState::FTabEntry>& Pair : State.Tabs)
	{
		if (Pair.Value.LiveTab == Self)
		{
			Pair.Value.LiveTab.Reset();
			State.LiveTabOrder.Remove(Self);
			UE_LOG(LogStandin, Display, TEXT("Tab closed: %s"), *Pair.Key.ToString());
			break;
		}
	}
	StandinReleaseContent();
	return true;
}

void SDockTab::StandinReleaseContent()
{
	ChildSlot.DetachWidget();
}

FText SDockTab::GetDisplayText() const
{
	return GetTabLabel();
}

#include "Widgets/SWidget.h"

#include "CoreGlobals.h"
#include "Standin/StandinSlateCore.h"
#include "Widgets/SNullWidget.h"

// Defined before the shared empty widget below, which is made from them during static initialisation.
const EVisibility EVisibility::Visible(EVisibility::VIS_Visible);
const EVisibility EVisibility::Collapsed(EVisibility::VIS_Collapsed);
const EVisibility EVisibility::Hidden(EVisibility::VIS_Hidden);
const EVisibility EVisibility::HitTestInvisible(EVisibility::VIS_HitTestInvisible);
const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::VIS_SelfHitTestInvisible);
const EVisibility EVisibility::All(EVisibility::VIS_All);

FString EVisibility::ToString() const
{
	switch (Value)
	{
	case VIS_Visible: return TEXT("Visible");
	case VIS_Collapsed: return TEXT("Collapsed");
	case VIS_Hidden: return TEXT("Hidden");
	case VIS_HitTestInvisible: return TEXT("HitTestInvisible");
	case VIS_SelfHitTestInvisible: return TEXT("SelfHitTestInvisible");
	case VIS_All: return TEXT("All");
	}
	return TEXT("?");
}

namespace
{
	/** The shared empty widget's own class. */
	class SStandinNullWidget : public SWidget
	{
	public:
		SStandinNullWidget()
		{
			SetTypeName(FName(TEXT("SNullWidget")));
		}
	};
}

TSharedRef<SWidget> SNullWidget::NullWidget(new SStandinNullWidget());

SWidget::SWidget()
	: Visibility(EVisibility::Visible)
	, EnabledState(true)
	, TypeOfWidget(TEXT("SWidget"))
{
}

SWidget::~SWidget() = default;

bool SWidget::IsEnabled() const
{
	if (!EnabledState.Get(true))
	{
		return false;
	}
	const TSharedPtr<SWidget> Parent = ParentWidgetPtr.Pin();
	return !Parent.IsValid() || Parent->IsEnabled();
}

void SWidget::AssignParentWidget(TSharedPtr<SWidget> InParent)
{
	if (this != &SNullWidget::NullWidget.Get())
	{
		ParentWidgetPtr = InParent;
	}
}

TSharedRef<FActiveTimerHandle> SWidget::RegisterActiveTimer(float TickPeriod, FWidgetActiveTimerDelegate TickFunction)
{
	checkf(IsInGameThread(), TEXT("active timers are registered on the game thread"));
	TSharedRef<FActiveTimerHandle> Handle = MakeShared<FActiveTimerHandle>(TickPeriod, MoveTemp(TickFunction), StandinSlateCore::GetCurrentTime());
	ActiveTimers.Add(Handle);
	return Handle;
}

void SWidget::UnRegisterActiveTimer(const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle)
{
	checkf(IsInGameThread(), TEXT("active timers are unregistered on the game thread"));
	ActiveTimerHandle->Deactivate();
	ActiveTimers.Remove(ActiveTimerHandle);
}

void SWidget::ExecuteActiveTimers(double CurrentTime)
{
	checkf(IsInGameThread(), TEXT("active timers tick on the game thread"));
	// A timer may register or unregister timers, or drop the last reference to this widget: work on a copy and
	// keep the widget alive until the end.
	const TSharedPtr<SWidget> KeepAlive = DoesSharedInstanceExist() ? TSharedPtr<SWidget>(AsShared()) : TSharedPtr<SWidget>();
	const TArray<TSharedRef<FActiveTimerHandle>> Timers = ActiveTimers;
	for (const TSharedRef<FActiveTimerHandle>& Timer : Timers)
	{
		Timer->ExecuteIfDue(CurrentTime);
	}
	ActiveTimers.RemoveAll([](const TSharedRef<FActiveTimerHandle>& Timer) { return !Timer->IsActive(); });
}

void SWidget::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
}

FText SWidget::GetDisplayText() const
{
	return FText::GetEmpty();
}

FString SWidget::GetDumpDetails() const
{
	return FString();
}

void SWidget::SWidgetConstruct(const FName& InTypeName, const TAttribute<FText>& InToolTipText, const TAttribute<EVisibility>& InVisibility, const TAttribute<bool>& InEnabledState)
{
	TypeOfWidget = InTypeName;
	ToolTipText = InToolTipText;
	Visibility = InVisibility;
	EnabledState = InEnabledState;
}

void SWidget::AssignParentToChildren()
{
	TArray<TSharedRef<SWidget>> Children;
	GetChildWidgets(Children);
	const TSharedRef<SWidget> Self = AsShared();
	for (const TSharedRef<SWidget>& Child : Children)
	{
		Child->AssignParentWidget(Self);
	}
}

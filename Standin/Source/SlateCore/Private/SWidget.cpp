#include "Widgets/SWidget.h"

#include "CoreGlobals.h"
#include "SlotBase.h"
#include "Standin/StandinSlateCore.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SOverlay.h"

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

	void AddChildIfReal(const TSharedRef<SWidget>& Child, TArray<TSharedRef<SWidget>>& OutChildren)
	{
		if (Child != SNullWidget::NullWidget)
		{
			OutChildren.Add(Child);
		}
	}
}

TSharedRef<SWidget> SNullWidget::NullWidget(new SStandinNullWidget());

FActiveTimerHandle::FActiveTimerHandle(float InTickPeriod, FWidgetActiveTimerDelegate InTimerFunction, double InRegisteredTime)
	: TickPeriod(InTickPeriod)
	, TimerFunction(MoveTemp(InTimerFunction))
	, NextExecutionTime(InRegisteredTime + InTickPeriod)
	, LastExecutionTime(InRegisteredTime)
{
}

bool FActiveTimerHandle::ExecuteIfDue(double CurrentTime)
{
	// A little tolerance, so a tick at exactly the due time counts despite rounding of the period's float.
	if (!bActive || CurrentTime + 1e-6 < NextExecutionTime)
	{
		return false;
	}
	const float DeltaTime = (float)(CurrentTime - LastExecutionTime);
	LastExecutionTime = CurrentTime;
	NextExecutionTime = CurrentTime + TickPeriod;
	const EActiveTimerReturnType Result = TimerFunction.IsBound() ? TimerFunction.Execute(CurrentTime, DeltaTime) : EActiveTimerReturnType::Stop;
	if (Result == EActiveTimerReturnType::Stop)
	{
		bActive = false;
	}
	return true;
}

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

FSlotBase::FSlotBase()
	: Widget(SNullWidget::NullWidget)
{
}

void FSlotBase::AttachWidget(const TSharedRef<SWidget>& InWidget)
{
	Widget = InWidget;
	if (Owner != nullptr && Owner->DoesSharedInstanceExist())
	{
		Widget->AssignParentWidget(Owner->AsShared());
	}
}

void FSlotBase::AttachToOwner(SWidget* InOwner)
{
	Owner = InOwner;
	if (Owner != nullptr && Owner->DoesSharedInstanceExist())
	{
		Widget->AssignParentWidget(Owner->AsShared());
	}
}

void FSlotBase::DetachWidget()
{
	Widget = SNullWidget::NullWidget;
}

SCompoundWidget::SCompoundWidget()
{
	ChildSlot.AttachToOwner(this);
}

void SCompoundWidget::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	AddChildIfReal(ChildSlot.GetWidget(), OutChildren);
}

void SBoxPanel::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	for (const TSharedRef<FSlotBase>& Slot : Children)
	{
		AddChildIfReal(Slot->GetWidget(), OutChildren);
	}
}

void SBoxPanel::ClearChildren()
{
	Children.Empty();
}

void SBoxPanel::AddSlotInternal(const TSharedRef<FSlotBase>& Slot)
{
	Slot->AttachToOwner(this);
	Children.Add(Slot);
}

void SHorizontalBox::Construct(const FArguments& InArgs)
{
	for (const TSharedPtr<FSlot>& Slot : InArgs.Slots)
	{
		AddSlotInternal(Slot.ToSharedRef());
	}
}

SHorizontalBox::FSlot& SHorizontalBox::AddSlot()
{
	TSharedRef<FSlot> Slot = MakeShared<FSlot>();
	AddSlotInternal(Slot);
	return *Slot;
}

void SVerticalBox::Construct(const FArguments& InArgs)
{
	for (const TSharedPtr<FSlot>& Slot : InArgs.Slots)
	{
		AddSlotInternal(Slot.ToSharedRef());
	}
}

SVerticalBox::FSlot& SVerticalBox::AddSlot()
{
	TSharedRef<FSlot> Slot = MakeShared<FSlot>();
	AddSlotInternal(Slot);
	return *Slot;
}

void SOverlay::Construct(const FArguments& InArgs)
{
	for (const TSharedPtr<FOverlaySlot>& Slot : InArgs.Slots)
	{
		Slot->AttachToOwner(this);
		Children.Add(Slot.ToSharedRef());
	}
}

SOverlay::FOverlaySlot& SOverlay::AddSlot()
{
	TSharedRef<FOverlaySlot> Slot = MakeShared<FOverlaySlot>();
	Slot->AttachToOwner(this);
	Children.Add(Slot);
	return *Slot;
}

void SOverlay::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	for (const TSharedRef<FOverlaySlot>& Slot : Children)
	{
		AddChildIfReal(Slot->GetWidget(), OutChildren);
	}
}

#include "Widgets/SWindow.h"

#include "CoreGlobals.h"
#include "Standin/StandinSlateCore.h"

SWindow::SWindow()
{
	ContentSlot.AttachToOwner(this);
}

SWindow::~SWindow() = default;

void SWindow::Construct(const FArguments& InArgs)
{
	Title = InArgs._Title;
	ClientSize = InArgs._ClientSize;
	bSupportsMaximize = InArgs._SupportsMaximize;
	bSupportsMinimize = InArgs._SupportsMinimize;
	ContentSlot.AttachWidget(InArgs._Content.Widget);
}

void SWindow::SetContent(TSharedRef<SWidget> InContent)
{
	checkf(IsInGameThread(), TEXT("window content is set on the game thread"));
	ContentSlot.AttachWidget(InContent);
}

TSharedRef<SWidget> SWindow::GetContent() const
{
	return ContentSlot.GetWidget();
}

void SWindow::RequestDestroyWindow()
{
	checkf(IsInGameThread(), TEXT("windows are destroyed on the game thread"));
	if (bDestroyRequested)
	{
		return;
	}
	bDestroyRequested = true;
	StandinSlateCore::QueueWindowDestruction(StaticCastSharedRef<SWindow>(AsShared()));
}

void SWindow::StandinDestroyNow()
{
	if (bDestroyed)
	{
		return;
	}
	bDestroyed = true;
	bDestroyRequested = true;
	// The callback may read the content (the dialogs' closing answer), so the content goes only afterwards.
	const FOnWindowClosed Callback = OnWindowClosed;
	OnWindowClosed.Unbind();
	Callback.ExecuteIfBound(StaticCastSharedRef<SWindow>(AsShared()));
	ContentSlot.DetachWidget();
}

void SWindow::GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const
{
	if (ContentSlot.GetWidget() != SNullWidget::NullWidget)
	{
		OutChildren.Add(ContentSlot.GetWidget());
	}
}

FText SWindow::GetDisplayText() const
{
	return GetTitle();
}

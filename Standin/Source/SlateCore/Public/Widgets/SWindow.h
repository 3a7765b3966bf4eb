#pragma once

#include "CoreMinimal.h"
#include "SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

class SWindow;

/** Called once when a window is destroyed. */
DECLARE_DELEGATE_OneParam(FOnWindowClosed, const TSharedRef<SWindow>&);

/**
 * A top-level window. Nothing appears on a screen: the window keeps its title, size, flags and content. Destruction
 * is queued (RequestDestroyWindow) and carried out at the next Slate step, as in the engine, so a handler may close
 * the window that holds it.
 */
class SLATECORE_API SWindow : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SWindow)
		: _Title()
		, _ClientSize(FVector2D(0.0f, 0.0f))
		, _SupportsMaximize(true)
		, _SupportsMinimize(true)
		, _IsTopmostWindow(false)
		, _HasCloseButton(true)
	{
	}
		SLATE_ATTRIBUTE(FText, Title)
		SLATE_ARGUMENT(FVector2D, ClientSize)
		SLATE_ARGUMENT(bool, SupportsMaximize)
		SLATE_ARGUMENT(bool, SupportsMinimize)
		SLATE_ARGUMENT(bool, IsTopmostWindow)
		SLATE_ARGUMENT(bool, HasCloseButton)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	SWindow();
	virtual ~SWindow();

	void Construct(const FArguments& InArgs);

	FText GetTitle() const
	{
		return Title.Get(FText::GetEmpty());
	}

	void SetTitle(const FText& InTitle)
	{
		Title = InTitle;
	}

	FVector2D GetClientSizeInScreen() const
	{
		return ClientSize;
	}

	bool HasMaximizeBox() const
	{
		return bSupportsMaximize;
	}

	bool HasMinimizeBox() const
	{
		return bSupportsMinimize;
	}

	/** The window owns its content. */
	void SetContent(TSharedRef<SWidget> InContent);
	TSharedRef<SWidget> GetContent() const;

	void SetOnWindowClosed(const FOnWindowClosed& InDelegate)
	{
		OnWindowClosed = InDelegate;
	}

	/**
	 * Queues the window for destruction at the next Slate step: then its closed callback runs once, it leaves the
	 * list of open windows and releases its content. A repeated request does nothing. Game thread.
	 */
	void RequestDestroyWindow();

	/** Whether destruction was requested (queued or done). */
	bool IsDestroyRequested() const
	{
		return bDestroyRequested;
	}

	/** Carried out by the Slate step: the closed callback (once), then the content is released. Not for plugin code. */
	void StandinDestroyNow();

	//~ Begin SWidget
	virtual void GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const override;
	virtual FText GetDisplayText() const override;
	//~ End SWidget

private:
	TAttribute<FText> Title;
	FVector2D ClientSize;
	bool bSupportsMaximize = true;
	bool bSupportsMinimize = true;
	FSimpleSlot ContentSlot;
	FOnWindowClosed OnWindowClosed;
	bool bDestroyRequested = false;
	bool bDestroyed = false;
};

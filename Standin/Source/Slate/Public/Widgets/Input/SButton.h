#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Widgets/SCompoundWidget.h"

/** A button with a text or content. Clicked from code through the stand-in's test interface. */
class SLATE_API SButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SButton)
		: _HAlign(HAlign_Fill)
		, _VAlign(VAlign_Fill)
	{
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_EVENT(FOnClicked, OnClicked)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The Text attribute when set, else the first text shown inside. */
	virtual FText GetDisplayText() const override;

	/** Runs OnClicked as a user's click would, keeping the button alive during the call. Checks nothing. */
	FReply StandinExecuteClick();

private:
	TAttribute<FText> Text;
	FOnClicked OnClicked;
};

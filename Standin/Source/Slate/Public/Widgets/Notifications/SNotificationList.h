#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateTypes.h"
#include "Widgets/SCompoundWidget.h"

/** What a notification shows and how long; the defaults are the engine's. */
struct FNotificationInfo
{
	FNotificationInfo(const FText& InText)
		: Text(InText)
	{
	}

	TAttribute<FText> Text;
	const FSlateBrush* Image = nullptr;
	float FadeInDuration = 0.5f;
	float FadeOutDuration = 2.0f;
	float ExpireDuration = 1.0f;
	bool bUseThrobber = true;
	bool bUseSuccessFailIcons = true;
	bool bUseLargeFont = true;
	TOptional<float> WidthOverride;
	bool bFireAndForget = true;
	TAttribute<ECheckBoxState> CheckBoxState;
	FOnCheckStateChanged CheckBoxStateChanged;
	TAttribute<FText> CheckBoxText;
	FSimpleDelegate Hyperlink;
	TAttribute<FText> HyperlinkText;
	bool bAllowThrottleWhenFrameRateIsLow = true;
};

/**
 * One notification of the list. Nothing fades or expires by itself here: the item records its info, its text, every
 * completion state it was given and whether it was told to expire.
 */
class SLATE_API SNotificationItem : public SCompoundWidget
{
public:
	enum ECompletionState
	{
		CS_None,
		CS_Pending,
		CS_Success,
		CS_Fail,
	};

	explicit SNotificationItem(const FNotificationInfo& InInfo);

	void SetText(const TAttribute<FText>& InText);
	void SetCompletionState(ECompletionState InState);
	ECompletionState GetCompletionState() const;

	/** Marks the item expired; the engine then fades it out over its fade-out time. */
	void ExpireAndFadeout();

	/** Starts the fade-out at once (the engine's Fadeout); recorded as expiry too. */
	void Fadeout();

	// Records for tests.

	/** The info the item was made from (a copy). */
	const FNotificationInfo& GetInfo() const
	{
		return Info;
	}

	/** The text now. */
	FText GetText() const;

	/** Every completion state set, in order (the initial CS_None not included). */
	const TArray<ECompletionState>& GetCompletionStateHistory() const
	{
		return StateHistory;
	}

	bool IsExpired() const
	{
		return bExpired;
	}

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	//~ End SWidget

private:
	FNotificationInfo Info;
	TAttribute<FText> Text;
	ECompletionState CompletionState = CS_None;
	TArray<ECompletionState> StateHistory;
	bool bExpired = false;
};

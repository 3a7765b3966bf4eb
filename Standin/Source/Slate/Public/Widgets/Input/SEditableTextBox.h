#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Widgets/SCompoundWidget.h"

/** A single-line text box. Typed into from code through the stand-in's test interface. */
class SLATE_API SEditableTextBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox)
		: _IsReadOnly(false)
	{
	}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** What the box holds: the text typed last, else the Text attribute now. */
	FText GetText() const;

	/** Replaces the text (and forgets what was typed). */
	void SetText(const TAttribute<FText>& InNewText);

	FText GetHintText() const
	{
		return HintText.Get(FText::GetEmpty());
	}

	bool IsReadOnly() const
	{
		return ReadOnly.Get(false);
	}

	/** A user's typing: the text is replaced, then OnTextChanged and OnTextCommitted run. Checks nothing. */
	void StandinType(const FText& InText);

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	//~ End SWidget

protected:
	/** What both kinds of text box take from their arguments. */
	void ConstructTextBox(const TAttribute<FText>& InText, const TAttribute<FText>& InHintText, const TAttribute<bool>& InReadOnly,
		const FOnTextChanged& InOnTextChanged, const FOnTextCommitted& InOnTextCommitted);

	TAttribute<FText> Text;
	TAttribute<FText> HintText;
	TAttribute<bool> ReadOnly;
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;
	TOptional<FText> TypedText;
};

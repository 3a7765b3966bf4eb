/*
 * Extends the single-line box with wrapping and scrollbar settings, while the text, typing and
 * read-only state stay in the base class.
 */
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Widgets/Input/SEditableTextBox.h"

/** A text box of several lines; may be read-only (typing is then refused). */
class SLATE_API SMultiLineEditableTextBox : public SEditableTextBox
{
public:
	/* Repeats the base's arguments because each widget class declares its own FArguments, which
	   hides the inherited one. */
	SLATE_BEGIN_ARGS(SMultiLineEditableTextBox)
		: _IsReadOnly(false)
		, _AutoWrapText(false)
		, _AlwaysShowScrollbars(false)
	{
	}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ARGUMENT(bool, AlwaysShowScrollbars)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	bool GetAutoWrapText() const
	{
		return AutoWrapText.Get(false);
	}

	bool GetAlwaysShowScrollbars() const
	{
		return bAlwaysShowScrollbars;
	}

private:
	/* An attribute, so it may be bound and change later; the scrollbar setting is a plain value. */
	TAttribute<bool> AutoWrapText;
	bool bAlwaysShowScrollbars = false;
};

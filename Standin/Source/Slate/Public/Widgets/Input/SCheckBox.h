#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateTypes.h"
#include "Widgets/SCompoundWidget.h"

/** A check box or, with the "RadioButton" style, a radio button. */
class SLATE_API SCheckBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCheckBox)
		: _Style(nullptr)
	{
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(const FCheckBoxStyle*, Style)
		SLATE_ATTRIBUTE(ECheckBoxState, IsChecked)
		SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged)
		SLATE_ATTRIBUTE(FMargin, Padding)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The state now: the bound attribute's, else the state the box keeps itself. */
	ECheckBoxState GetCheckedState() const;

	bool IsChecked() const
	{
		return GetCheckedState() == ECheckBoxState::Checked;
	}

	/** The style given (null when none was). */
	const FCheckBoxStyle* GetStyle() const
	{
		return Style;
	}

	/** A user's click: OnCheckStateChanged with the opposite of the current state. Checks nothing. */
	void StandinToggle();

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	virtual FString GetDumpDetails() const override;
	//~ End SWidget

private:
	const FCheckBoxStyle* Style = nullptr;
	TAttribute<ECheckBoxState> IsCheckedAttribute;
	ECheckBoxState OwnState = ECheckBoxState::Unchecked;
	FOnCheckStateChanged OnCheckStateChanged;
};

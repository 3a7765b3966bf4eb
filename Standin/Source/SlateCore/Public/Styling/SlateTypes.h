#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateWidgetStyle.h"

/** The state of a check box or radio button. */
enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	Undetermined,
};

/** Called with the new state when the user changes a check box. */
DECLARE_DELEGATE_OneParam(FOnCheckStateChanged, ECheckBoxState);

/** The look of a check box ("Checkbox") or radio button ("RadioButton"). */
struct FCheckBoxStyle : public FSlateWidgetStyle
{
	static const FName TypeName;

	virtual const FName GetTypeName() const override
	{
		return TypeName;
	}
};

inline const FName FCheckBoxStyle::TypeName(TEXT("FCheckBoxStyle"));

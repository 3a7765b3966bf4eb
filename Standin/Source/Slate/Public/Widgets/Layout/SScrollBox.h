#pragma once

#include "CoreMinimal.h"
#include "Widgets/SBoxPanel.h"

/** Children one above the other, scrolled (nothing scrolls here). */
class SLATE_API SScrollBox : public SBoxPanel
{
public:
	class FSlot : public TBoxPanelSlot<FSlot>
	{
	};

	static FSlot& Slot()
	{
		return *(new FSlot());
	}

	SLATE_BEGIN_ARGS(SScrollBox)
	{
	}
		SLATE_SUPPORTS_SLOT(SScrollBox::FSlot)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FSlot& AddSlot();
};

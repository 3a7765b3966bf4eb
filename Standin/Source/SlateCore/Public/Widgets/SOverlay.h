#pragma once

#include "CoreMinimal.h"
#include "SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** Children stacked on top of one another, the first at the bottom. */
class SLATECORE_API SOverlay : public SWidget
{
public:
	class FOverlaySlot : public TAlignedSlot<FOverlaySlot>
	{
	};

	static FOverlaySlot& Slot()
	{
		return *(new FOverlaySlot());
	}

	SLATE_BEGIN_ARGS(SOverlay)
	{
	}
		SLATE_SUPPORTS_SLOT(SOverlay::FOverlaySlot)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** Appends a slot after construction. */
	FOverlaySlot& AddSlot();

	int32 GetNumWidgets() const
	{
		return Children.Num();
	}

	FOverlaySlot& GetSlot(int32 Index) const
	{
		return *Children[Index];
	}

	//~ Begin SWidget
	virtual void GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const override;
	//~ End SWidget

private:
	TArray<TSharedRef<FOverlaySlot>> Children;
};

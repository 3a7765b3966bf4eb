#pragma once

#include "CoreMinimal.h"
#include "SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** A widget made of one child, set with ChildSlot[ child ]. Base of the plugin's own widgets. */
class SLATECORE_API SCompoundWidget : public SWidget
{
public:
	//~ Begin SWidget
	virtual void GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const override;
	//~ End SWidget

protected:
	SCompoundWidget();

	FSimpleSlot ChildSlot;
};

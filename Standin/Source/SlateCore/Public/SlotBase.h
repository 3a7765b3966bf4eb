#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SWidget.h"

/** A place for one child widget; knows its owner so the child can be told its parent. */
class SLATECORE_API FSlotBase
{
public:
	FSlotBase();
	virtual ~FSlotBase() = default;

	/** The child (the shared empty widget while none was given). */
	const TSharedRef<SWidget>& GetWidget() const
	{
		return Widget;
	}

	/** Puts InWidget in the slot; the owner, once it has a shared reference, becomes the child's parent. */
	void AttachWidget(const TSharedRef<SWidget>& InWidget);

	/** Makes Owner the slot's owner (and its child's parent when possible). */
	void AttachToOwner(SWidget* InOwner);

	/** Releases the child, leaving the shared empty widget. */
	void DetachWidget();

private:
	SWidget* Owner = nullptr;
	TSharedRef<SWidget> Widget;
};

/** The slot syntax "[ child ]" for a slot type. */
template <typename SlotType>
class TSlotBase : public FSlotBase
{
public:
	SlotType& operator[](const TSharedRef<SWidget>& InChildWidget)
	{
		AttachWidget(InChildWidget);
		return static_cast<SlotType&>(*this);
	}

	SlotType& Expose(SlotType*& OutVarToInit)
	{
		OutVarToInit = static_cast<SlotType*>(this);
		return static_cast<SlotType&>(*this);
	}
};

/** A slot with padding and alignment, as most panels' slots have. */
template <typename SlotType>
class TAlignedSlot : public TSlotBase<SlotType>
{
public:
	SlotType& Padding(float Uniform)
	{
		SlotPadding = FMargin(Uniform);
		return static_cast<SlotType&>(*this);
	}

	SlotType& Padding(float Horizontal, float Vertical)
	{
		SlotPadding = FMargin(Horizontal, Vertical);
		return static_cast<SlotType&>(*this);
	}

	SlotType& Padding(float Left, float Top, float Right, float Bottom)
	{
		SlotPadding = FMargin(Left, Top, Right, Bottom);
		return static_cast<SlotType&>(*this);
	}

	SlotType& Padding(const FMargin& InPadding)
	{
		SlotPadding = InPadding;
		return static_cast<SlotType&>(*this);
	}

	SlotType& HAlign(EHorizontalAlignment InHAlignment)
	{
		HAlignment = InHAlignment;
		return static_cast<SlotType&>(*this);
	}

	SlotType& VAlign(EVerticalAlignment InVAlignment)
	{
		VAlignment = InVAlignment;
		return static_cast<SlotType&>(*this);
	}

	FMargin SlotPadding;
	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;
};

/** The one child slot of a compound widget or a border-like widget. */
class FSimpleSlot : public TAlignedSlot<FSimpleSlot>
{
};

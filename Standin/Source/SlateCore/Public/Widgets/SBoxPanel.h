#pragma once

#include "CoreMinimal.h"
#include "SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** How a box slot takes its size along the box: from its content, or a share of what is left. */
enum class EStandinSizeRule : uint8
{
	Auto,
	Stretch,
};

/** A slot of a horizontal or vertical box. */
template <typename SlotType>
class TBoxPanelSlot : public TAlignedSlot<SlotType>
{
public:
	EStandinSizeRule SizeRule = EStandinSizeRule::Stretch;
	float SizeValue = 1.0f;
	float MaxSize = 0.0f;

protected:
	SlotType& SetAuto()
	{
		SizeRule = EStandinSizeRule::Auto;
		return static_cast<SlotType&>(*this);
	}

	SlotType& SetFill(float Value)
	{
		SizeRule = EStandinSizeRule::Stretch;
		SizeValue = Value;
		return static_cast<SlotType&>(*this);
	}
};

/** The shared part of SHorizontalBox and SVerticalBox: slots kept in order. */
class SLATECORE_API SBoxPanel : public SWidget
{
public:
	//~ Begin SWidget
	virtual void GetChildWidgets(TArray<TSharedRef<SWidget>>& OutChildren) const override;
	//~ End SWidget

	int32 NumSlots() const
	{
		return Children.Num();
	}

	/** Removes every slot. */
	void ClearChildren();

protected:
	/** Takes ownership of a slot made by the arguments or by AddSlot. */
	void AddSlotInternal(const TSharedRef<FSlotBase>& Slot);

	/** Takes the slots given with the arguments, in order. */
	template <typename SlotType>
	void AddSlotsInternal(const TArray<TSharedPtr<SlotType>>& InSlots)
	{
		for (const TSharedPtr<SlotType>& Slot : InSlots)
		{
			AddSlotInternal(Slot.ToSharedRef());
		}
	}

	/** Appends a new slot after construction. */
	template <typename SlotType>
	SlotType& AddNewSlotInternal()
	{
		TSharedRef<SlotType> Slot = MakeShared<SlotType>();
		AddSlotInternal(Slot);
		return *Slot;
	}

	TArray<TSharedRef<FSlotBase>> Children;
};

/** Children side by side, left to right. */
class SLATECORE_API SHorizontalBox : public SBoxPanel
{
public:
	class FSlot : public TBoxPanelSlot<FSlot>
	{
	public:
		FSlot& AutoWidth()
		{
			return SetAuto();
		}

		FSlot& FillWidth(float StretchCoefficient)
		{
			return SetFill(StretchCoefficient);
		}

		FSlot& MaxWidth(float InMaxWidth)
		{
			MaxSize = InMaxWidth;
			return *this;
		}
	};

	static FSlot& Slot()
	{
		return *(new FSlot());
	}

	SLATE_BEGIN_ARGS(SHorizontalBox)
	{
	}
		SLATE_SUPPORTS_SLOT(SHorizontalBox::FSlot)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** Appends a slot after construction. */
	FSlot& AddSlot();

	/** The slot at Index. */
	FSlot& GetSlot(int32 Index) const
	{
		return static_cast<FSlot&>(*Children[Index]);
	}
};

/** Children one above the other, top to bottom. */
class SLATECORE_API SVerticalBox : public SBoxPanel
{
public:
	class FSlot : public TBoxPanelSlot<FSlot>
	{
	public:
		FSlot& AutoHeight()
		{
			return SetAuto();
		}

		FSlot& FillHeight(float StretchCoefficient)
		{
			return SetFill(StretchCoefficient);
		}

		FSlot& MaxHeight(float InMaxHeight)
		{
			MaxSize = InMaxHeight;
			return *this;
		}
	};

	static FSlot& Slot()
	{
		return *(new FSlot());
	}

	SLATE_BEGIN_ARGS(SVerticalBox)
	{
	}
		SLATE_SUPPORTS_SLOT(SVerticalBox::FSlot)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** Appends a slot after construction. */
	FSlot& AddSlot();

	FSlot& GetSlot(int32 Index) const
	{
		return static_cast<FSlot&>(*Children[Index]);
	}
};

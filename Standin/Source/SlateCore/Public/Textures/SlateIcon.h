#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"

/** A reference to a brush of a registered style set, resolved when it is drawn. */
class SLATECORE_API FSlateIcon
{
public:
	FSlateIcon() = default;
	FSlateIcon(const FName& InStyleSetName, const FName& InStyleName);

	const FName& GetStyleSetName() const
	{
		return StyleSetName;
	}

	const FName& GetStyleName() const
	{
		return StyleName;
	}

	bool IsSet() const
	{
		return bIsSet;
	}

	/** The brush through the style registry; null when the style set is not registered. Game thread. */
	const FSlateBrush* GetIcon() const;

	bool operator==(const FSlateIcon& Other) const
	{
		return StyleSetName == Other.StyleSetName && StyleName == Other.StyleName;
	}

private:
	FName StyleSetName;
	FName StyleName;
	bool bIsSet = false;
};

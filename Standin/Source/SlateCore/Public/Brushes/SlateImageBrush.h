#pragma once

#include "Styling/SlateBrush.h"

/** A brush drawing an image file. The file is never opened, so a missing image is no error. */
struct FSlateImageBrush : public FSlateBrush
{
	FSlateImageBrush(const FString& InImageName, const FVector2D& InImageSize, const FLinearColor& InTint = FLinearColor::White,
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
	{
		ResourceName = FName(*InImageName);
		ImageSize = InImageSize;
		TintColor = InTint;
		Tiling = InTiling;
		ImageType = InImageType;
	}
};

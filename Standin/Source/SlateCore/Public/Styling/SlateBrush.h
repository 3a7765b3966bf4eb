#pragma once

#include "CoreMinimal.h"

namespace ESlateBrushTileType
{
	enum Type
	{
		NoTile,
		Horizontal,
		Vertical,
		Both,
	};
}

namespace ESlateBrushImageType
{
	enum Type
	{
		NoImage,
		FullColor,
		Linear,
	};
}

/**
 * How to draw a rectangle. Nothing is drawn here: a brush keeps its resource name (an image path, or the style name
 * it was found by), size, tint, tiling and image type for tests to read.
 */
struct FSlateBrush
{
	FSlateBrush() = default;
	virtual ~FSlateBrush() = default;

	FVector2D ImageSize;
	FLinearColor TintColor = FLinearColor::White;
	ESlateBrushTileType::Type Tiling = ESlateBrushTileType::NoTile;
	ESlateBrushImageType::Type ImageType = ESlateBrushImageType::NoImage;

	const FName GetResourceName() const
	{
		return ResourceName;
	}

	/** The style name this brush was looked up by ("ToolPanel.GroupBorder"); None for a brush made directly. */
	FName StyleName;

protected:
	FName ResourceName;
};

#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

/** JSON text of the plugin's records, page events, caches and service answers. Any thread. */
namespace KolvexJson
{
	/** The object as condensed JSON text: no white space between tokens, members in their order. */
	FString Write(const TSharedRef<FJsonObject>& Object);

	/** The object that Text holds; null for empty or malformed text and for a root that is not an object. */
	TSharedPtr<FJsonObject> Parse(const FString& Text);
}

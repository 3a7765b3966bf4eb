#pragma once

#include "CoreMinimal.h"

/** What to do with a plan item whose destination already exists in the project. */
enum class EKolvexConflictChoice : uint8
{
	/** Leave the existing item untouched (the default). */
	Skip = 0,
	/** Back the existing item up and replace it. */
	Replace = 1,
};

/** The answer for each existing destination, keyed by the plan item's Dest (ignoring case). */
typedef TMap<FString, EKolvexConflictChoice> FKolvexConflictChoices;

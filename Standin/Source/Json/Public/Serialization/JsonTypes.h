#pragma once

#include "CoreMinimal.h"

/** The kinds of JSON value. None marks a value that was never given a kind. */
enum class EJson
{
	None,
	Null,
	String,
	Number,
	Boolean,
	Array,
	Object
};

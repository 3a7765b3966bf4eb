/*
 * Names the three ways a text can be justified.
 */
#pragma once

#include "CoreMinimal.h"

namespace ETextJustify
{
	enum Type
	{
		Left,
		Center,
		Right,
	};
}

/*
 * Plain enumerations for alignment, selection and text commits; the alignment names are unscoped,
 * and each starts with its Fill value.
 */
#pragma once

#include "CoreMinimal.h"

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right,
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom,
};

namespace ESelectionMode
{
	enum Type
	{
		None,
		Single,
		SingleToggle,
		Multi,
	};
}

namespace ETextCommit
{
	enum Type
	{
		Default,
		OnEnter,
		OnUserMovedFocus,
		OnCleared,
	};
}

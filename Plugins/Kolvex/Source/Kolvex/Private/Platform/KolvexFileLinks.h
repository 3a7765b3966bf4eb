#pragma once

#include "CoreMinimal.h"

/** Links in the file system, which the engine's file layer does not tell apart from what they point to. */
namespace KolvexFileLinks
{
	/**
	 * Whether Path itself is a symbolic link, a junction or another reparse point (to a file or a folder, or to
	 * nothing); false for plain files and folders and for a path where nothing exists. Any thread.
	 */
	bool IsLink(const FString& Path);
}

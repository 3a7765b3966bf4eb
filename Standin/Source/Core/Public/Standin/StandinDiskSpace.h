#pragma once

#include "CoreTypes.h"

/** Stand-in hook: forces the free figure of FPlatformMisc::GetDiskTotalAndFreeSpace (a full disk without filling one). */
namespace StandinDiskSpace
{
	/** Every existing path reports FreeBytes free from now on. Any thread. */
	CORE_API void SetForcedFreeBytes(uint64 FreeBytes);

	/** Back to the real figure. */
	CORE_API void ClearForcedFreeBytes();
}

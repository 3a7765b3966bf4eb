#pragma once

#include "CoreTypes.h"

/**
 * Stand-in hook: the calling thread's last Windows error code, which the Windows stand-in module sets (its
 * SetLastError) and FPlatformMisc::GetLastError and the module's GetLastError read. It lives in Core because the
 * Windows module depends on Core and not the reverse.
 */
namespace StandinLastError
{
	/** Sets the calling thread's code. */
	CORE_API void Set(uint32 ErrorCode);

	/** The calling thread's code (0 until set). */
	CORE_API uint32 Get();
}

#pragma once

#include "CoreMinimal.h"

/** Stand-in hooks for FUnrealEdMisc. The plugin never includes this header. Game thread only. */
namespace StandinUnrealEdMisc
{
	/** The bWarn flag of every RestartEditor call since the last reset, in order. */
	UNREALED_API TArray<bool> GetRestartRequests();

	UNREALED_API void Reset();
}

#pragma once

#include "CoreMinimal.h"

/** Editor-wide odds and ends; only the restart is modelled. Game thread. */
class UNREALED_API FUnrealEdMisc
{
public:
	static FUnrealEdMisc& Get();

	/** Restarts the editor (bWarn: ask about unsaved work first). The stand-in never restarts: it records the call. */
	void RestartEditor(bool bWarn);

private:
	FUnrealEdMisc() = default;
};

#include "UnrealEdMisc.h"

#include "CoreGlobals.h"
#include "Standin/StandinUnrealEdMisc.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	TArray<bool>& GetUnrealEdMiscRestarts()
	{
		static TArray<bool> Restarts;
		return Restarts;
	}
}

FUnrealEdMisc& FUnrealEdMisc::Get()
{
	static FUnrealEdMisc Instance;
	return Instance;
}

void FUnrealEdMisc::RestartEditor(bool bWarn)
{
	checkf(IsInGameThread(), TEXT("the editor is restarted from the game thread"));
	GetUnrealEdMiscRestarts().Add(bWarn);
	UE_LOG(LogStandin, Display, TEXT("Editor restart requested (recorded; the stand-in editor does not restart)"));
}

TArray<bool> StandinUnrealEdMisc::GetRestartRequests()
{
	check(IsInGameThread());
	return GetUnrealEdMiscRestarts();
}

void StandinUnrealEdMisc::Reset()
{
	check(IsInGameThread());
	GetUnrealEdMiscRestarts().Empty();
}

// What follows an install's record: the engine switch of a new project, made by the run or by the start that
// completes it.

#include "Install/KolvexInstallFollowUp.h"

#include "KolvexLog.h"
#include "Misc/EngineVersion.h"
#include "Package/KolvexEngineAssociation.h"

bool KolvexInstall::SwitchEngine(const FKolvexInstallFollowUp& FollowUp)
{
	if (FollowUp.ProjectFile.IsEmpty())
	{
		return true;
	}
	int32 Major = 0;
	int32 Minor = 0;
	if (!KolvexDetect::ParseMajorMinor(FollowUp.EngineAssociation, Major, Minor))
	{
		return false;
	}
	const FEngineVersion Engine(static_cast<uint16>(Major), static_cast<uint16>(Minor), 0, 0, FString());
	if (!KolvexDetect::SetEngineAssociation(FollowUp.ProjectFile, Engine))
	{
		UE_LOG(LogKolvex, Warning, TEXT("The engine of %s could not be switched to %s"), *FollowUp.ProjectFile, *FollowUp.EngineAssociation);
		return false;
	}
	return true;
}

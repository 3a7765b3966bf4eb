#include "HAL/PlatformFilemanager.h"

#include "HAL/StandinPlatformFile.h"

IPlatformFile& IPlatformFile::GetPlatformPhysical()
{
	// Stateless, so one instance serves every thread for the life of the process.
	static FStandinPlatformFile PhysicalFile;
	return PhysicalFile;
}

FPlatformFileManager& FPlatformFileManager::Get()
{
	static FPlatformFileManager Manager;
	return Manager;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile()
{
	return IPlatformFile::GetPlatformPhysical();
}

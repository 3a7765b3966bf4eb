// Backup folders of installs: where a run keeps what it replaces, named by local time and a short unique part.

#include "Package/KolvexInstallBackup.h"

#include "Common/KolvexFolders.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

namespace KolvexInstall
{
	FString MakeBackupDir(const FString& ProjectDir)
	{
		// Local time keeps the folders readable and ordered for the user; the GUID part keeps two runs within one
		// second apart.
		const FString Stamp = FDateTime::Now().ToString(TEXT("%Y%m%d-%H%M%S-"));
		const FString Unique = FGuid::NewGuid().ToString(EGuidFormats::Short).Left(6);
		return FPaths::Combine(KolvexFolders::GetBackupsDir(ProjectDir), Stamp + Unique);
	}
}

#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexPackageDetails.h"
#include "Package/KolvexPackageInfo.h"

/**
 * Readers of package file headers: only the summary and the name table at the start of a file are read, never the
 * exports. Package files come from downloaded archives, so every count and length is checked against the file's size
 * before the engine's readers see the file, and a file that fails is read as an unreadable header. Stateless; any
 * thread.
 */
namespace KolvexDetect
{
	/** The header facts of File and, with bReferences, every name of its name table that starts with "/". */
	FKolvexPackageDetails ReadPackageDetails(const FString& File, bool bReferences);

	/** ReadPackageDetails without references. */
	FKolvexPackageInfo ReadPackageInfo(const FString& File);

	/** The references of ReadPackageDetails with references. */
	TArray<FString> ReadPackageImports(const FString& File);
}

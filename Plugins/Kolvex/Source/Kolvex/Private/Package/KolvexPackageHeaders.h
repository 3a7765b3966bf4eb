#pragma once

#include "CoreMinimal.h"
#include "Package/KolvexPackageDetails.h"
#include "Package/KolvexPackageInfo.h"

/**
 * Readers of package file headers: only the summary and the name table at the start of a file are read, never the
 * exports, and every count, length and offset in the file is checked against its size before it is used (package
 * files come from downloaded archives). Stateless; any thread.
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

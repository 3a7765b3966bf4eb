#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformFile.h"

/** Hands out the process's file layer. The stand-in has one layer, the physical one; it lives for the process. */
class CORE_API FPlatformFileManager
{
public:
	/** The process-wide manager; thread-safe. */
	static FPlatformFileManager& Get();

	/** The topmost file layer (the physical one); thread-safe, never null. */
	IPlatformFile& GetPlatformFile();

private:
	FPlatformFileManager() = default;
};

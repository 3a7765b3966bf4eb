#pragma once

#include "CoreMinimal.h"

/**
 * Stand-in hooks for tests, fuzz seeds and benchmarks that need package files the editor never writes. The plugin
 * never includes this header.
 */
namespace StandinPackageFiles
{
	/**
	 * Reads the package file From (written by UPackage::SavePackage) with the engine's serialisers and writes it to To
	 * in the other byte order: the summary and the name table re-serialised with byte swapping, the bytes after the
	 * name table copied as they are. False when From cannot be read as a package or To cannot be written.
	 */
	COREUOBJECT_API bool SaveSwapped(const FString& From, const FString& To);
}

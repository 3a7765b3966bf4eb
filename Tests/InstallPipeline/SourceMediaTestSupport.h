#pragma once

#include "CoreMinimal.h"

#include <string>

namespace KolvexSourceMediaTest
{
	/** The bytes of a media file the stand-in's asset import takes for a PNG: the signature, then anything. */
	const std::string PngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "not really an image";

	/**
	 * Resets the stand-in's asset import, package saving and slow tasks for one import of cliff.png and moss.png:
	 * bRefuseAll makes the import refuse both, bSaveFails makes the save of what was imported fail.
	 */
	void PrepareImport(bool bRefuseAll, bool bSaveFails);
}

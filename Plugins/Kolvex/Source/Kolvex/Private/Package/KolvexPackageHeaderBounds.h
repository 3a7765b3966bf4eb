#pragma once

#include "CoreMinimal.h"

class FArchive;

/**
 * The numbers in a package file's summary and name table that the engine's readers trust. They size allocations from
 * the summary's counts and string lengths, copy name-table entries into a fixed buffer as long as the stored length
 * says, and stop the editor on texture allocations in an older layout; a file from a downloaded archive may hold any
 * of these. Stateless; any thread.
 */
namespace KolvexDetect
{
	/**
	 * Walks the summary and the name table of the file that Reader reads, looking only at counts and lengths, and says
	 * whether the engine's readers may read it: false when the texture-allocation count of an older layout is not 0,
	 * when a count or string length is negative or larger than the bytes left, or when a name entry's length is 0,
	 * MIN_int32, longer than a name can be, or longer than the bytes left. Reads from the start of the file and leaves
	 * the reader's position undefined, its byte-swapping state and versions untouched.
	 */
	bool IsPackageHeaderWithinBounds(FArchive& Reader);
}

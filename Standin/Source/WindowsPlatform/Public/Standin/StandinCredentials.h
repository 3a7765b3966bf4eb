#pragma once

#include "CoreTypes.h"

/** Stand-in hooks of the Credential Manager table, for tests. The plugin never includes this header. Any thread. */
namespace StandinCredentials
{
	/** Makes every following CredWriteW fail with Code (1312 plays a logon session without a store); 0 switches it off. */
	WINDOWSPLATFORM_API void SetWriteError(uint32 Code);

	/** Empties the table (zeroing the stored blobs) and switches the write error off. */
	WINDOWSPLATFORM_API void Reset();

	/** The number of stored credentials. */
	WINDOWSPLATFORM_API int32 Num();
}

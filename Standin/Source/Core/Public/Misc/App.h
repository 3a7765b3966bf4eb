#pragma once

#include "CoreTypes.h"

/** The running application. */
class CORE_API FApp
{
public:
	/** The open project's name (GInternalProjectName), "" when no project is open. Any thread. */
	static const TCHAR* GetProjectName();

	/** Sets the project's name (at most 63 characters are kept). Start-up and tests. */
	static void SetProjectName(const TCHAR* InProjectName);

	/** True when the command line has -unattended: nothing may wait for a user. Any thread. */
	static bool IsUnattended();
};

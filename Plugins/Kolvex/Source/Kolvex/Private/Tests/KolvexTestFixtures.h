#pragma once

#include "CoreMinimal.h"

#if WITH_DEV_AUTOMATION_TESTS

namespace KolvexTest
{
	/** The path of an archive fixture that ships in the plugin's Tests/Fixtures/Archives folder. Does not check
	 *  that the file exists. */
	FString FixturePath(const FString& Name);
}

#endif

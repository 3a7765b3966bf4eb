#pragma once

#include "CoreMinimal.h"

/** The user's folders and the system browser. */
namespace KolvexPlatform
{
	/** "Kolvex/Downloads" inside the user's settings folder (on Windows the local application data). Not created. */
	FString DefaultDownloadDirectory();

	/** Hands the address to the system's default browser; nothing is reported back. Game thread. */
	void LaunchUrl(const FString& Url);
}

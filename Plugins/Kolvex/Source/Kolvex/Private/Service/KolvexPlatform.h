#pragma once

#include "CoreMinimal.h"

/** The user's folders and the system browser. */
namespace KolvexPlatform
{
	/** "Kolvex/Downloads" inside the user's settings folder (on Windows the local application data). Not created. */
	FString DefaultDownloadDirectory();

	/**
	 * Whether Url may be handed to the system browser: it holds no control character (below 0x20, or 0x7F), no blank
	 * and no double quote. On Windows LaunchURL pastes the address unquoted into the browser's command line, where
	 * any of these could end the address and add arguments of the page's choosing. Any thread.
	 */
	bool IsLaunchableUrl(const FString& Url);

	/**
	 * Url with every character that IsLaunchableUrl refuses percent-encoded ("%20", "%22", "%0A", ...), so the
	 * result always passes; everything else, "%" included, is left as it is. For addresses the plugin builds itself.
	 * Any thread.
	 */
	FString EncodeForLaunch(const FString& Url);

	/**
	 * Hands the address to the system's default browser when IsLaunchableUrl accepts it; returns whether it did.
	 * Nothing is reported back from the browser. Game thread.
	 */
	bool LaunchUrl(const FString& Url);
}

#pragma once

#include "CoreMinimal.h"
#include "Service/KolvexSecretStore.h"

/**
 * What the controller needs to know of its host, built once by the module from the settings and the plugin
 * descriptor. The controller copies it at construction. The default value has every text empty, no store and no
 * opener.
 */
struct FKolvexControllerConfig
{
	/** The service's site address: base of the REST interface and the sign-in, and a host outside links may go to. */
	FString SiteBaseUrl;

	/** The store page's address. */
	FString PortalBaseUrl;

	/** The open project's absolute folder. */
	FString ProjectDir;

	/** The download manager's folder. */
	FString DownloadDir;

	/** The folder under which each finished download is extracted into a folder of its own. */
	FString StagingRoot;

	/** The plugin's version name. */
	FString PluginVersion;

	/** The cached version answer; empty turns the cache off. */
	FString UpdateCheckFile;

	/** An engine version text used instead of the running engine's by the update check; empty in the editor. */
	FString EngineVersionOverride;

	/** The plugin's own folder. */
	FString PluginBaseDir;

	/** The self-update work folder. */
	FString UpdateDir;

	/** Keep downloaded archives after a successful install. */
	bool bKeepArchives = false;

	/** The token store to use; null means the system's credential store for the configured site. */
	TSharedPtr<IKolvexSecretStore> SecretStore;

	/** How addresses are opened; empty means the system browser. */
	TFunction<void(const FString& Url)> OpenUrl;

	/**
	 * The user's own data folder, which holds the install journals; empty means KolvexFolders::GetUserDataDir() (the
	 * module always sets it).
	 */
	FString UserDataDir;
};

#pragma once

#include "CoreMinimal.h"
#include "ProjectDescriptor.h"

/** The open project's descriptor and the edits the editor makes to it. Game thread only. */
class PROJECTS_API IProjectManager
{
public:
	virtual ~IProjectManager() {}

	/** The descriptor of the project the editor opened, loaded at start-up; null without an open project. */
	virtual const FProjectDescriptor* GetCurrentProject() const = 0;

	/** Loads ProjectFile as the current project. False (and no current project) when it does not load. */
	virtual bool LoadProjectFile(const FString& ProjectFile) = 0;

	/**
	 * Edits the in-memory descriptor only (takes effect after a restart): the first reference named PluginName
	 * (ignoring case) gets bEnabled, or {PluginName, bEnabled} is appended. Refuses to enable a plugin that was not
	 * discovered, and refuses anything without an open project. Disabling an unknown plugin succeeds.
	 */
	virtual bool SetPluginEnabled(const FString& PluginName, bool bEnabled, FText& OutFailReason) = 0;

	/**
	 * Rewrites the project file: its JSON object is read again and only its "Plugins" array is replaced; pretty
	 * JSON, UTF-8 without a byte-order mark, written to a temporary file and renamed into place.
	 */
	virtual bool SaveCurrentProjectToDisk(FText& OutFailReason) = 0;

	/** The manager. */
	static IProjectManager& Get();
};

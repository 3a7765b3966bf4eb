#pragma once

#include "CoreMinimal.h"
#include "ISettingsSection.h"
#include "Modules/ModuleInterface.h"
#include "UObject/WeakObjectPtr.h"

class UObject;

/** The editor's settings pages: sections by container, category and section name. Game thread. */
class ISettingsModule : public IModuleInterface
{
public:
	/** Registers (or replaces) a section whose page edits SettingsObject. No page is drawn here. */
	virtual ISettingsSectionPtr RegisterSettings(const FName& ContainerName, const FName& CategoryName, const FName& SectionName, const FText& DisplayName,
		const FText& Description, const TWeakObjectPtr<UObject>& SettingsObject) = 0;

	/** Removes a section; an unknown one is ignored. */
	virtual void UnregisterSettings(const FName& ContainerName, const FName& CategoryName, const FName& SectionName) = 0;
};

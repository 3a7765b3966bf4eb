#pragma once

#include "CoreMinimal.h"

/** A registered settings section. */
class ISettingsSection
{
public:
	virtual ~ISettingsSection() = default;

	virtual FName GetName() const = 0;
	virtual FText GetDisplayName() const = 0;
	virtual FText GetDescription() const = 0;
};

typedef TSharedPtr<ISettingsSection> ISettingsSectionPtr;

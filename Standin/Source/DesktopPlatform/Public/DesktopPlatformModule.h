#pragma once

#include "CoreMinimal.h"
#include "IDesktopPlatform.h"
#include "Modules/ModuleInterface.h"

/** The "DesktopPlatform" module. */
class DESKTOPPLATFORM_API FDesktopPlatformModule : public IModuleInterface
{
public:
	/** Loads the module and returns its desktop platform object; may be null. Game thread. */
	static IDesktopPlatform* Get();

	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	IDesktopPlatform* GetSingleton() const
	{
		return DesktopPlatform.Get();
	}

private:
	TUniquePtr<IDesktopPlatform> DesktopPlatform;
};

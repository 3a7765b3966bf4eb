#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

/** The plugin's log category. */
DECLARE_LOG_CATEGORY_EXTERN(LogKolvex, Log, All);

/** The Kolvex editor module. */
class FKolvexModule : public IModuleInterface
{
public:
	//~ Begin IModuleInterface
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;
	//~ End IModuleInterface
};

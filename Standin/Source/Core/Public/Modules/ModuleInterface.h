#pragma once

#include "CoreTypes.h"

/** What every module implements; the module manager creates one object per loaded module. */
class IModuleInterface
{
public:
	virtual ~IModuleInterface()
	{
	}

	/** Called once, on the game thread, right after the module object is created. */
	virtual void StartupModule()
	{
	}

	/** Called before ShutdownModule when every module is unloaded at exit. */
	virtual void PreUnloadCallback()
	{
	}

	/** Called after a module was reloaded (never by the stand-in, which does not reload). */
	virtual void PostLoadCallback()
	{
	}

	/** Called once, on the game thread, before the module object is destroyed. */
	virtual void ShutdownModule()
	{
	}

	virtual bool SupportsDynamicReloading()
	{
		return true;
	}

	/** Whether UnloadModulesAtShutdown shuts the module down (otherwise it is left to process exit). */
	virtual bool SupportsAutomaticShutdown()
	{
		return true;
	}

	virtual bool IsGameModule() const
	{
		return false;
	}
};

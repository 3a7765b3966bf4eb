#include "KolvexModule.h"

#include "Modules/ModuleManager.h"

void FKolvexModule::StartupModule()
{
}

void FKolvexModule::ShutdownModule()
{
}

IMPLEMENT_MODULE(FKolvexModule, Kolvex)

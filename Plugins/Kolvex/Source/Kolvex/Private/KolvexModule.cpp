#include "KolvexModule.h"

#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY(LogKolvex);

void FKolvexModule::StartupModule()
{
}

void FKolvexModule::ShutdownModule()
{
}

IMPLEMENT_MODULE(FKolvexModule, Kolvex)

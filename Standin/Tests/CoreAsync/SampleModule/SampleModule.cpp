#include "Modules/ModuleManager.h"

// A game module, so a test can tell this library's module object from the default modules by IsGameModule().
IMPLEMENT_MODULE(FDefaultGameModuleImpl, StandinCoreAsyncSample)

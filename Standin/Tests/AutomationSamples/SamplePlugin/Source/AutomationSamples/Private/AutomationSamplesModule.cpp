#include "Modules/ModuleManager.h"

// The sample checks register through their static instances when this library loads; the module itself has
// nothing to start.
IMPLEMENT_MODULE(FDefaultModuleImpl, AutomationSamples)

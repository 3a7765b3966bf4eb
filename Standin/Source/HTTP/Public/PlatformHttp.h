#pragma once

#include "GenericPlatform/GenericPlatformHttp.h"

// The platform's HTTP helpers; on the stand-in the generic ones serve every platform.
typedef FGenericPlatformHttp FPlatformHttp;

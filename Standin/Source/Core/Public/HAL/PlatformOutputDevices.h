#pragma once

#include "GenericPlatform/GenericPlatformOutputDevices.h"

typedef FGenericPlatformOutputDevices FPlatformOutputDevices;

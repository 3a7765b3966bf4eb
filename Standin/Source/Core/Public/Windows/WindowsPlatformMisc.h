#pragma once

// The stand-in has one platform-misc class; this path names it as Windows code does.
#include "HAL/PlatformMisc.h"

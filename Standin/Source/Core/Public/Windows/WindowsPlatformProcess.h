#pragma once

// The stand-in has one platform-process class; this path names it as Windows code does.
#include "HAL/PlatformProcess.h"

#pragma once

// The platform's file layer. On the stand-in the physical layer is the generic interface's one implementation,
// reached through FPlatformFileManager.
#include "GenericPlatform/GenericPlatformFile.h"

#pragma once

#include "Logging/LogMacros.h"

/** The engine's category for file-layer messages ("LogFileManager: Warning: ..."). */
DECLARE_LOG_CATEGORY_EXTERN(LogFileManager, Log, All);

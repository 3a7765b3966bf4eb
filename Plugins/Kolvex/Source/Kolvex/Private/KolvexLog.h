#pragma once

#include "CoreMinimal.h"

/** The plugin's log category, defined by the module. Include this header, not the module's, in order to log. */
DECLARE_LOG_CATEGORY_EXTERN(LogKolvex, Log, All);

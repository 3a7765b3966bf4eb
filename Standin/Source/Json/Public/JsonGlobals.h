#pragma once

#include "CoreMinimal.h"

/** The log category of the Json module: misuse of a value (As... on the wrong kind) and missing fields. */
JSON_API DECLARE_LOG_CATEGORY_EXTERN(LogJson, Log, All);

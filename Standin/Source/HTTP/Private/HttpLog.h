#pragma once

#include "CoreMinimal.h"

// The engine's HTTP log category; problem reports keep its warnings, so it never carries paths, header values or bodies.
DECLARE_LOG_CATEGORY_EXTERN(LogHttp, Log, All);

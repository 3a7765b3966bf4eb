#pragma once

#include "CoreMinimal.h"
#include "HttpServerResponse.h"

/** Hands a handler's answer to the server; game thread; only the first call counts; a null answer is sent as 500. */
typedef TFunction<void(TUniquePtr<FHttpServerResponse>&& Response)> FHttpResultCallback;

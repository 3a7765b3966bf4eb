#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"
#include "HttpServerRequest.h"

/**
 * A route's handler, called on the game thread in the server's frame step. Returns whether it handles the request
 * (false: the server answers 404); it calls OnComplete now or later on the game thread.
 */
typedef TFunction<bool(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)> FHttpRequestHandler;

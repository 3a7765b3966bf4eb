#pragma once

#include "CoreMinimal.h"
#include "HttpServerConstants.h"

/** An answer built by a route handler. The server computes Content-Length itself and adds "Connection: close". */
struct HTTPSERVER_API FHttpServerResponse
{
public:
	/** The status. */
	EHttpServerResponseCodes Code = EHttpServerResponseCodes::Ok;

	/** Header lines, each name's values joined by ", " on the wire, written verbatim. */
	TMap<FString, TArray<FString>> Headers;

	/** The body bytes, sent straight from this array (never copied through a string). */
	TArray<uint8> Body;

	/** A 200 answer whose body is the UTF-8 bytes of Text, with exactly ContentType as its "Content-Type". */
	static TUniquePtr<FHttpServerResponse> Create(const FString& Text, const FString& ContentType);

	/** A 200 answer whose body is RawBytes, moved in, not copied. */
	static TUniquePtr<FHttpServerResponse> Create(TArray<uint8>&& RawBytes, FString ContentType);
};

#pragma once

#include "CoreMinimal.h"
#include "HttpServerConstants.h"
#include "HttpServerRequest.h"

/** Limits of what the server reads from one connection. */
namespace HttpServerLimits
{
	constexpr int32 MaxHeadBytes = 64 * 1024;
	constexpr int64 MaxBodyBytes = 64 * 1024 * 1024;
}

/** The head of a request: request line and headers, before the body. */
struct FHttpRequestHead
{
	FString Verb;
	FString Target;
	HttpVersion::EHttpServerHttpVersion Version = HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_UNKNOWN;
	TMap<FString, TArray<FString>> Headers;
	int64 ContentLength = 0;
	bool bExpectContinue = false;
};

namespace HttpRequestParser
{
	/**
	 * Parses a request head (the bytes before the empty line, without it). Returns Ok, or the status to answer
	 * with: BadRequest for anything malformed or a declared body over the limit, LengthRequired for a chunked body.
	 */
	EHttpServerResponseCodes ParseHead(const uint8* Data, int32 Length, FHttpRequestHead& OutHead);

	/**
	 * Splits a target ("/a/b?x=1") into the path as sent (not URL-decoded, empty segments dropped) and the query
	 * parameters (pieces with "=" only, names and values decoded). False for a target that does not start with "/".
	 */
	bool ParseTarget(const FString& Target, FHttpPath& OutPath, TMap<FString, FString>& OutQuery);

	/** The verb flag for a method name; VERB_NONE for a method the server does not route. */
	EHttpServerRequestVerbs VerbFromString(const FString& Verb);
}

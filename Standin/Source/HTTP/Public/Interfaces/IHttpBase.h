#pragma once

#include "CoreMinimal.h"

/** What requests and responses have in common: an address, headers and a body. */
class IHttpBase
{
public:
	virtual ~IHttpBase() = default;

	/** The address as given to the request (for a response: the address that was requested). */
	virtual FString GetURL() const = 0;

	/** The decoded value of one query parameter of the address; "" when absent. */
	virtual FString GetURLParameter(const FString& ParameterName) const = 0;

	/** A header's value, the name compared ignoring case; several headers of one name joined with ", "; "" when absent. */
	virtual FString GetHeader(const FString& HeaderName) const = 0;

	/** Every header as "Name: Value", in order. */
	virtual TArray<FString> GetAllHeaders() const = 0;

	/** The "Content-Type" header. */
	virtual FString GetContentType() const = 0;

	/** The body's size in bytes. */
	virtual int32 GetContentLength() const = 0;

	/** The body, as bytes. */
	virtual const TArray<uint8>& GetContent() const = 0;
};

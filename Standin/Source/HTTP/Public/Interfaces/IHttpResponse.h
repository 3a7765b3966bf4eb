#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpBase.h"

/** Common HTTP status codes. */
namespace EHttpResponseCodes
{
	enum Type
	{
		Unknown = 0,
		Continue = 100,
		SwitchProtocol = 101,
		Ok = 200,
		Created = 201,
		Accepted = 202,
		Partial = 203,
		NoContent = 204,
		ResetContent = 205,
		PartialContent = 206,
		Ambiguous = 300,
		Moved = 301,
		Redirect = 302,
		RedirectMethod = 303,
		NotModified = 304,
		UseProxy = 305,
		RedirectKeepVerb = 307,
		BadRequest = 400,
		Denied = 401,
		PaymentReq = 402,
		Forbidden = 403,
		NotFound = 404,
		BadMethod = 405,
		NoneAcceptable = 406,
		ProxyAuthReq = 407,
		RequestTimeout = 408,
		Conflict = 409,
		Gone = 410,
		LengthRequired = 411,
		PrecondFailed = 412,
		RequestTooLarge = 413,
		UriTooLong = 414,
		UnsupportedMedia = 415,
		TooManyRequests = 429,
		RetryInterval = 449,
		ServerError = 500,
		NotSupported = 501,
		BadGateway = 502,
		ServiceUnavail = 503,
		GatewayTimeout = 504,
		VersionNotSup = 505,
	};

	/** Whether a status is one of the 2xx successes the engine counts as OK (200 to 206). */
	inline bool IsOk(int32 StatusCode)
	{
		return StatusCode >= 200 && StatusCode <= 206;
	}
}

/**
 * The answer to a request. Its headers are final as soon as GetResponse returns it; its content may be read once the
 * request's completion has been delivered. Its code is 0 (Unknown) until then: the engine settles it only when the
 * request ends, so a progress report never sees it. A request cancelled once processed completes with a response
 * whose code stays 0 but which keeps the headers (and body) that had arrived; a request that failed after the status
 * line keeps its code, its headers and the part of the body that came. Immutable once delivered, so any thread may
 * read it.
 */
class IHttpResponse : public IHttpBase
{
public:
	/** The status of the final answer (after redirects and after any "100 Continue"); 0 until the request ended. */
	virtual int32 GetResponseCode() const = 0;

	/** The body decoded as UTF-8 whatever the declared charset; invalid sequences become U+FFFD. */
	virtual FString GetContentAsString() const = 0;
};

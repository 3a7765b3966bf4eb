#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpResponse.h"

#include <atomic>

/**
 * A response built by the HTTP worker. The worker fills it and publishes it once the final answer's header block is
 * complete; from then on the worker only appends to the body, and once the request has ended nobody writes to it but
 * the completion, which settles the status code. As in the engine, the code reads 0 (Unknown) until then, however
 * much of the answer has arrived.
 */
class FCurlHttpResponse : public IHttpResponse
{
public:
	explicit FCurlHttpResponse(const FString& InURL);

	//~ Begin IHttpBase Interface
	virtual FString GetURL() const override;
	virtual FString GetURLParameter(const FString& ParameterName) const override;
	virtual FString GetHeader(const FString& HeaderName) const override;
	virtual TArray<FString> GetAllHeaders() const override;
	virtual FString GetContentType() const override;
	virtual int32 GetContentLength() const override;
	virtual const TArray<uint8>& GetContent() const override;
	//~ End IHttpBase Interface

	//~ Begin IHttpResponse Interface
	virtual int32 GetResponseCode() const override;
	virtual FString GetContentAsString() const override;
	//~ End IHttpResponse Interface

	/** Worker: a status line starts a new header set (a redirect's or a "100 Continue"'s headers are dropped). */
	void BeginHeaderSet();

	/** Worker: one header line of the current set. */
	void AddHeader(FString&& Name, FString&& Value);

	/** Worker: a folded continuation line, appended to the previous header's value. */
	void ContinueLastHeader(const FString& More);

	/** Game thread, delivering the completion: the code the response reports from now on. */
	void SetResponseCode(int32 InResponseCode)
	{
		ResponseCode.store(InResponseCode);
	}

	/** Worker: the body under construction. */
	TArray<uint8>& GetMutableContent()
	{
		return Content;
	}

private:
	FString URL;
	std::atomic<int32> ResponseCode;
	TArray<TPair<FString, FString>> Headers;
	TArray<uint8> Content;
};

/** Reads one query parameter of an address, decoded; "" when absent. Shared by requests and responses. */
FString GetUrlParameterFromUrl(const FString& URL, const FString& ParameterName);

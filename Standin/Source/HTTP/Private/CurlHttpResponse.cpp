#include "CurlHttpResponse.h"

#include "GenericPlatform/GenericPlatformHttp.h"

FCurlHttpResponse::FCurlHttpResponse(const FString& InURL)
	: URL(InURL)
	, ResponseCode(0)
{
}

FString FCurlHttpResponse::GetURL() const
{
	return URL;
}

FString FCurlHttpResponse::GetURLParameter(const FString& ParameterName) const
{
	return GetUrlParameterFromUrl(URL, ParameterName);
}

FString FCurlHttpResponse::GetHeader(const FString& HeaderName) const
{
	FString Joined;
	bool bFound = false;
	for (const TPair<FString, FString>& Header : Headers)
	{
		if (Header.Key == HeaderName)
		{
			if (bFound)
			{
				Joined += TEXT(", ");
			}
			Joined += Header.Value;
			bFound = true;
		}
	}
	return Joined;
}

TArray<FString> FCurlHttpResponse::GetAllHeaders() const
{
	TArray<FString> Result;
	Result.Reserve(Headers.Num());
	for (const TPair<FString, FString>& Header : Headers)
	{
		Result.Add(Header.Key + TEXT(": ") + Header.Value);
	}
	return Result;
}

FString FCurlHttpResponse::GetContentType() const
{
	return GetHeader(TEXT("Content-Type"));
}

int32 FCurlHttpResponse::GetContentLength() const
{
	return Content.Num();
}

const TArray<uint8>& FCurlHttpResponse::GetContent() const
{
	return Content;
}

int32 FCurlHttpResponse::GetResponseCode() const
{
	return ResponseCode.load();
}

FString FCurlHttpResponse::GetContentAsString() const
{
	if (Content.Num() == 0)
	{
		return FString();
	}
	const FUTF8ToTCHAR Decoded(reinterpret_cast<const ANSICHAR*>(Content.GetData()), Content.Num());
	return FString(Decoded.Length(), Decoded.Get());
}

void FCurlHttpResponse::BeginHeaderSet()
{
	Headers.Reset();
}

void FCurlHttpResponse::AddHeader(FString&& Name, FString&& Value)
{
	Headers.Emplace(MoveTemp(Name), MoveTemp(Value));
}

void FCurlHttpResponse::ContinueLastHeader(const FString& More)
{
	if (Headers.Num() > 0)
	{
		FString& Value = Headers.Last().Value;
		if (!Value.IsEmpty() && !More.IsEmpty())
		{
			Value.AppendChar(TEXT(' '));
		}
		Value += More;
	}
}

FString GetUrlParameterFromUrl(const FString& URL, const FString& ParameterName)
{
	FString BeforeQuery;
	FString Query;
	if (!URL.Split(TEXT("?"), &BeforeQuery, &Query))
	{
		return FString();
	}
	FString WithoutFragment;
	FString Fragment;
	if (Query.Split(TEXT("#"), &WithoutFragment, &Fragment))
	{
		Query = WithoutFragment;
	}
	TArray<FString> Pairs;
	Query.ParseIntoArray(Pairs, TEXT("&"), true);
	for (const FString& Pair : Pairs)
	{
		FString Name = Pair;
		FString Value;
		Pair.Split(TEXT("="), &Name, &Value);
		if (FGenericPlatformHttp::UrlDecode(Name) == ParameterName)
		{
			return FGenericPlatformHttp::UrlDecode(Value);
		}
	}
	return FString();
}

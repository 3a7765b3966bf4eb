// The service's REST calls: authorised requests, one retry after a refreshed token, and their answers as results.

#include "Service/KolvexApiClient.h"

#include "GenericPlatform/GenericPlatformHttp.h"
#include "Service/KolvexAuthSession.h"
#include "Service/KolvexHttp.h"
#include "Common/KolvexJson.h"
#include "Misc/EngineVersion.h"

namespace KolvexApi
{
	/** The answer given to an authorised call that could not get an access token; nothing was sent. */
	FKolvexApiResult NotLoggedInResult()
	{
		FKolvexApiResult Result;
		Result.Status = EKolvexApiStatus::NotLoggedIn;
		Result.HttpCode = 401;
		Result.Error = TEXT("not_logged_in");
		return Result;
	}

	/** 2^63: the first double past the 64-bit integer range, exactly representable. */
	constexpr double Int64RangeEnd = 9223372036854775808.0;
}

FKolvexApiClient::FKolvexApiClient(const FString& InBaseUrl, const TSharedPtr<FKolvexAuthSession>& InSession, const FString& InPluginVersion)
	: BaseUrl(InBaseUrl)
	, Session(InSession)
	, PluginVersion(InPluginVersion)
{
	check(Session.IsValid());
}

TFuture<FKolvexApiResult> FKolvexApiClient::Request(const FString& Verb, const FString& Path, const FString& Body, bool bAuthorized)
{
	return RequestWithHeaders(Verb, Path, Body, bAuthorized, TMap<FString, FString>());
}

TFuture<FKolvexApiResult> FKolvexApiClient::RequestWithHeaders(const FString& Verb, const FString& Path, const FString& Body, bool bAuthorized, const TMap<FString, FString>& ExtraHeaders)
{
	const FResultPromise Promise = MakeShared<TPromise<FKolvexApiResult>>();
	TFuture<FKolvexApiResult> Result = Promise->GetFuture();

	const TSharedRef<FApiRequest> ApiRequest = MakeShared<FApiRequest>();
	ApiRequest->Verb = Verb;
	ApiRequest->Path = Path;
	ApiRequest->Body = Body;
	ApiRequest->ExtraHeaders = ExtraHeaders;

	if (!bAuthorized)
	{
		Send(*ApiRequest, FString()).Next([Promise](const FKolvexApiResult& Answer)
			{
				Promise->SetValue(Answer);
			});
		return Result;
	}

	SendAuthorized(ApiRequest, Promise, 1);
	return Result;
}

void FKolvexApiClient::SendAuthorized(const TSharedRef<const FApiRequest>& ApiRequest, const FResultPromise& Promise, int32 Attempt)
{
	const TWeakPtr<FKolvexApiClient> WeakThis = AsShared();
	Session->GetAccessToken().Next(
		[WeakThis, ApiRequest, Promise, Attempt](const FString& AccessToken)
		{
			const TSharedPtr<FKolvexApiClient> This = WeakThis.Pin();
			if (!This.IsValid() || AccessToken.IsEmpty())
			{
				// Never sent without a token; the session has already said all it knows.
				Promise->SetValue(KolvexApi::NotLoggedInResult());
				return;
			}
			This->OnAccessToken(AccessToken, ApiRequest, Promise, Attempt);
		});
}

void FKolvexApiClient::OnAccessToken(const FString& AccessToken, const TSharedRef<const FApiRequest>& ApiRequest, const FResultPromise& Promise, int32 Attempt)
{
	const TWeakPtr<FKolvexApiClient> WeakThis = AsShared();
	Send(*ApiRequest, AccessToken).Next([WeakThis, ApiRequest, Promise, Attempt](const FKolvexApiResult& Answer)
		{
			const TSharedPtr<FKolvexApiClient> This = WeakThis.Pin();
			if (!This.IsValid())
			{
				Promise->SetValue(Answer);
				return;
			}
			This->OnAuthorizedResponse(Answer, ApiRequest, Promise, Attempt);
		});
}

void FKolvexApiClient::OnAuthorizedResponse(const FKolvexApiResult& Result, const TSharedRef<const FApiRequest>& ApiRequest, const FResultPromise& Promise, int32 Attempt)
{
	if (Result.Status == EKolvexApiStatus::NotLoggedIn)
	{
		if (Attempt == 1)
		{
			// The access token may have been revoked or expired early: one more try with a refreshed one.
			Session->DropAccessToken();
			SendAuthorized(ApiRequest, Promise, 2);
			return;
		}
		// Refused even with a fresh token: the stored sign-in is of no use any more.
		Session->SignOutLocally();
	}
	Promise->SetValue(Result);
}

TFuture<FKolvexApiResult> FKolvexApiClient::Send(const FApiRequest& ApiRequest, const FString& AccessToken) const
{
	TMap<FString, FString> Headers;
	Headers.Add(TEXT("Accept"), TEXT("application/json"));
	Headers.Add(TEXT("X-Kolvex-Version"), PluginVersion);
	for (const TPair<FString, FString>& Header : ApiRequest.ExtraHeaders)
	{
		Headers.Add(Header.Key, Header.Value);
	}
	if (!AccessToken.IsEmpty())
	{
		Headers.Add(TEXT("Authorization"), FString(TEXT("Bearer ")) + AccessToken);
	}
	if (!ApiRequest.Body.IsEmpty())
	{
		Headers.Add(TEXT("Content-Type"), TEXT("application/json"));
	}

	return KolvexHttp::Send(ApiRequest.Verb, BaseUrl + ApiRequest.Path, Headers, ApiRequest.Body).Next([](const FKolvexHttpResult& Answer)
		{
			return ToApiResult(Answer);
		});
}

FKolvexApiResult FKolvexApiClient::ToApiResult(const FKolvexHttpResult& Answer)
{
	FKolvexApiResult Result;
	Result.HttpCode = Answer.Code;
	Result.Json = KolvexJson::Parse(Answer.Content);

	FString ServiceError;
	if (Result.Json.IsValid())
	{
		Result.Json->TryGetStringField(TEXT("error"), ServiceError);
	}

	const int32 Code = Answer.Code;
	if (!Answer.bConnected)
	{
		Result.Status = EKolvexApiStatus::Network;
		Result.Error = TEXT("network");
	}
	else if (Code >= 200 && Code <= 299)
	{
		Result.Status = EKolvexApiStatus::Ok;
		Result.Error = ServiceError;
	}
	else if (Code == 401)
	{
		Result.Status = EKolvexApiStatus::NotLoggedIn;
		Result.Error = TEXT("not_logged_in");
	}
	else if (Code == 426)
	{
		Result.Status = EKolvexApiStatus::PluginOutdated;
		Result.Error = TEXT("plugin_outdated");
	}
	else if (Code >= 400 && Code <= 499)
	{
		Result.Status = EKolvexApiStatus::ClientError;
		Result.Error = ServiceError;
		if (Result.Error.IsEmpty() && Code == 429)
		{
			Result.Error = TEXT("rate_limited");
		}
	}
	else
	{
		Result.Status = EKolvexApiStatus::ServerError;
		Result.Error = ServiceError.IsEmpty() ? FString(TEXT("server")) : ServiceError;
	}
	return Result;
}

TFuture<FKolvexApiResult> FKolvexApiClient::GetMe()
{
	return Request(TEXT("GET"), TEXT("/api/plugin/me"), FString(), true);
}

TFuture<FKolvexApiResult> FKolvexApiClient::GetResource(const FString& ResourceId)
{
	return Request(TEXT("GET"), FString(TEXT("/api/plugin/resources/")) + FGenericPlatformHttp::UrlEncode(ResourceId), FString(), true);
}

TFuture<FKolvexApiResult> FKolvexApiClient::GetVersion(const FString& EngineValue)
{
	return Request(TEXT("GET"), FString(TEXT("/api/plugin/version?engine=")) + FGenericPlatformHttp::UrlEncode(EngineValue), FString(), false);
}

TFuture<FKolvexApiResult> FKolvexApiClient::ListResources(const FString& QueryText)
{
	FString Path = TEXT("/api/plugin/resources");
	if (!QueryText.IsEmpty())
	{
		Path += TEXT("?");
		Path += QueryText;
	}
	return Request(TEXT("GET"), Path, FString(), true);
}

TFuture<FKolvexApiResult> FKolvexApiClient::SendFeedback(const FString& JsonText)
{
	return Request(TEXT("POST"), TEXT("/api/plugin/feedback"), JsonText, Session->HasSavedSession());
}

TFuture<FKolvexTicketResult> FKolvexApiClient::RequestInstallTicket(const FString& ResourceId, const FString& DeviceKey)
{
	TMap<FString, FString> ExtraHeaders;
	const FEngineVersion& EngineVersion = FEngineVersion::Current();
	if (EngineVersion.GetMajor() != 0)
	{
		ExtraHeaders.Add(TEXT("X-Kolvex-Engine"), FString::Printf(TEXT("%d.%d"), static_cast<int32>(EngineVersion.GetMajor()), static_cast<int32>(EngineVersion.GetMinor())));
	}
	if (!DeviceKey.IsEmpty())
	{
		ExtraHeaders.Add(TEXT("X-Brinmar-Device"), DeviceKey);
	}

	const FString Path = FString(TEXT("/api/plugin/resources/")) + FGenericPlatformHttp::UrlEncode(ResourceId) + TEXT("/install-ticket");
	return RequestWithHeaders(TEXT("POST"), Path, TEXT("{}"), Session->HasSavedSession(), ExtraHeaders).Next([](const FKolvexApiResult& Answer)
		{
			return ParseInstallTicket(Answer);
		});
}

FKolvexTicketResult FKolvexApiClient::ParseInstallTicket(const FKolvexApiResult& Result)
{
	FKolvexTicketResult TicketResult;

	const TSharedPtr<FJsonObject>* TicketObject = nullptr;
	if (Result.Status != EKolvexApiStatus::Ok || !Result.Json.IsValid() || !Result.Json->TryGetObjectField(TEXT("ticket"), TicketObject) || TicketObject == nullptr || !TicketObject->IsValid())
	{
		TicketResult.bOk = false;
		TicketResult.Error = Result.Error.IsEmpty() ? FString(TEXT("server")) : Result.Error;
		return TicketResult;
	}

	const FJsonObject& Ticket = **TicketObject;
	FKolvexInstallTicket& Out = TicketResult.Ticket;
	Ticket.TryGetStringField(TEXT("url"), Out.Url);
	Ticket.TryGetStringField(TEXT("tier"), Out.Tier);
	Ticket.TryGetStringField(TEXT("sha256"), Out.Sha256);
	Ticket.TryGetStringField(TEXT("filename"), Out.Filename);
	Out.Sha256 = Out.Sha256.ToLower();

	// A size the service could not mean (not finite, beyond 64 bits) makes the ticket invalid rather than wrapping.
	double SizeNumber = 0.0;
	bool bSizeInRange = true;
	if (Ticket.TryGetNumberField(TEXT("size"), SizeNumber))
	{
		bSizeInRange = SizeNumber > -KolvexApi::Int64RangeEnd && SizeNumber < KolvexApi::Int64RangeEnd;
		Out.Size = bSizeInRange ? static_cast<int64>(SizeNumber) : 0;
	}

	const TSharedPtr<FJsonObject>* ResourceObject = nullptr;
	if (Result.Json->TryGetObjectField(TEXT("resource"), ResourceObject) && ResourceObject != nullptr && ResourceObject->IsValid())
	{
		(*ResourceObject)->TryGetStringField(TEXT("title"), Out.Title);
		(*ResourceObject)->TryGetStringField(TEXT("version"), Out.Version);
	}

	TicketResult.bOk = bSizeInRange && !Out.Url.IsEmpty() && Out.Size >= 1;
	if (!TicketResult.bOk)
	{
		TicketResult.Error = TEXT("server");
	}
	return TicketResult;
}

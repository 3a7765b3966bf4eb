#include "CoreMinimal.h"
#include "Service/KolvexApiClient.h"
#include "Service/KolvexHttp.h"
#include "Common/KolvexJson.h"
#include "KolvexTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using KolvexTestUtil::ToStd;

namespace
{
	FKolvexHttpResult Answer(bool bConnected, int32 Code, const TCHAR* Body)
	{
		FKolvexHttpResult Result;
		Result.bConnected = bConnected;
		Result.Code = Code;
		Result.Content = Body;
		return Result;
	}

	FKolvexApiResult OkResult(const TCHAR* Body)
	{
		return FKolvexApiClient::ToApiResult(Answer(true, 200, Body));
	}
}

TEST(KolvexApiClient, MapsEveryStatusAndBodyToAStatusAndAnErrorCode)
{
	const TCHAR* const WithCode = TEXT("{\"error\":\"membership_required\"}");
	const TCHAR* const NoCode = TEXT("{\"detail\":\"x\"}");
	const TCHAR* const NotJson = TEXT("<html>busy</html>");
	struct FCase
	{
		bool bConnected;
		int32 Code;
		const TCHAR* Body;
		EKolvexApiStatus Status;
		const char* Error;
		bool bJson;
	};
	const FCase Cases[] =
	{
		{ false, 0, TEXT(""), EKolvexApiStatus::Network, "network", false },
		{ true, 200, TEXT("{\"account\":{}}"), EKolvexApiStatus::Ok, "", true },
		{ true, 201, WithCode, EKolvexApiStatus::Ok, "membership_required", true },
		{ true, 204, TEXT(""), EKolvexApiStatus::Ok, "", false },
		{ true, 299, NotJson, EKolvexApiStatus::Ok, "", false },
		{ true, 401, WithCode, EKolvexApiStatus::NotLoggedIn, "not_logged_in", true },
		{ true, 401, NotJson, EKolvexApiStatus::NotLoggedIn, "not_logged_in", false },
		{ true, 426, WithCode, EKolvexApiStatus::PluginOutdated, "plugin_outdated", true },
		{ true, 426, NotJson, EKolvexApiStatus::PluginOutdated, "plugin_outdated", false },
		{ true, 400, WithCode, EKolvexApiStatus::ClientError, "membership_required", true },
		{ true, 403, TEXT("{\"error\":\"quota_exhausted\"}"), EKolvexApiStatus::ClientError, "quota_exhausted", true },
		{ true, 404, NoCode, EKolvexApiStatus::ClientError, "", true },
		{ true, 429, TEXT("{\"error\":\"free_quota_exhausted\"}"), EKolvexApiStatus::ClientError, "free_quota_exhausted", true },
		{ true, 429, NoCode, EKolvexApiStatus::ClientError, "rate_limited", true },
		{ true, 429, NotJson, EKolvexApiStatus::ClientError, "rate_limited", false },
		{ true, 499, TEXT(""), EKolvexApiStatus::ClientError, "", false },
		{ true, 500, NotJson, EKolvexApiStatus::ServerError, "server", false },
		{ true, 503, NoCode, EKolvexApiStatus::ServerError, "server", true },
		{ true, 503, TEXT("{\"error\":\"maintenance\"}"), EKolvexApiStatus::ServerError, "maintenance", true },
		{ true, 302, TEXT(""), EKolvexApiStatus::ServerError, "server", false },
		{ true, 100, TEXT(""), EKolvexApiStatus::ServerError, "server", false },
		// An "error" that is not text is no error code; a JSON array is no object.
		{ true, 404, TEXT("{\"error\":{\"code\":1}}"), EKolvexApiStatus::ClientError, "", true },
		{ true, 500, TEXT("[\"error\"]"), EKolvexApiStatus::ServerError, "server", false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::to_string(Case.Code) + " " + ToStd(Case.Body));
		const FKolvexApiResult Result = FKolvexApiClient::ToApiResult(Answer(Case.bConnected, Case.Code, Case.Body));
		EXPECT_EQ(Result.Status, Case.Status);
		EXPECT_EQ(Result.HttpCode, Case.Code);
		EXPECT_EQ(ToStd(Result.Error), Case.Error);
		EXPECT_EQ(Result.Json.IsValid(), Case.bJson);
	}
}

TEST(KolvexApiClient, ParsesInstallTickets)
{
	struct FCase
	{
		const char* Name;
		FKolvexApiResult Result;
		bool bOk;
		const char* Error;
		int64 Size;
	};
	const TCHAR* const Valid = TEXT("{\"ticket\":{\"url\":\"https://cdn.example/d/1\",\"tier\":\"free\",\"size\":3150049,\"sha256\":\"ABCDEF0123\",\"filename\":\"pack.zip\"},\"resource\":{\"title\":\"Pack\",\"version\":\"2.0\"}}");
	const FCase Cases[] =
	{
		{ "valid", OkResult(Valid), true, "", 3150049 },
		{ "no resource object", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":5}}")), true, "", 5 },
		{ "fractional size is cut", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":1024.9}}")), true, "", 1024 },
		{ "largest size below 2^63", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":9223372036854774784}}")), true, "", 9223372036854774784LL },
		{ "size below one after the cut", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":0.5}}")), false, "server", 0 },
		{ "size 0", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":0}}")), false, "server", 0 },
		{ "negative size", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":-5}}")), false, "server", -5 },
		{ "size 2^63", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":9223372036854775808}}")), false, "server", 0 },
		{ "huge size", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":1e300}}")), false, "server", 0 },
		{ "size beyond double", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\",\"size\":1e999}}")), false, "server", 0 },
		{ "no size", OkResult(TEXT("{\"ticket\":{\"url\":\"https://x/1\"}}")), false, "server", 0 },
		{ "no url", OkResult(TEXT("{\"ticket\":{\"size\":5}}")), false, "server", 5 },
		{ "empty url", OkResult(TEXT("{\"ticket\":{\"url\":\"\",\"size\":5}}")), false, "server", 5 },
		{ "no ticket", OkResult(TEXT("{\"url\":\"https://x/1\",\"size\":5}")), false, "server", 0 },
		{ "ticket not an object", OkResult(TEXT("{\"ticket\":\"tk-1\"}")), false, "server", 0 },
		{ "body not JSON", OkResult(TEXT("not json")), false, "server", 0 },
		{ "refused with a code", FKolvexApiClient::ToApiResult(Answer(true, 403, TEXT("{\"error\":\"membership_required\"}"))), false, "membership_required", 0 },
		{ "refused with a ticket still in the body", FKolvexApiClient::ToApiResult(Answer(true, 409, Valid)), false, "server", 0 },
		{ "not signed in", FKolvexApiClient::ToApiResult(Answer(true, 401, TEXT("{}"))), false, "not_logged_in", 0 },
		{ "no connection", FKolvexApiClient::ToApiResult(Answer(false, 0, TEXT(""))), false, "network", 0 },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FKolvexTicketResult Ticket = FKolvexApiClient::ParseInstallTicket(Case.Result);
		EXPECT_EQ(Ticket.bOk, Case.bOk);
		EXPECT_EQ(ToStd(Ticket.Error), Case.Error);
		if (Case.Result.Status == EKolvexApiStatus::Ok)
		{
			EXPECT_EQ(Ticket.Ticket.Size, Case.Size);
		}
	}

	// Every field of a valid ticket, the SHA-256 in lower case.
	const FKolvexTicketResult Ticket = FKolvexApiClient::ParseInstallTicket(OkResult(Valid));
	EXPECT_EQ(ToStd(Ticket.Ticket.Url), "https://cdn.example/d/1");
	EXPECT_EQ(ToStd(Ticket.Ticket.Tier), "free");
	EXPECT_TRUE(Ticket.Ticket.Sha256.Equals(TEXT("abcdef0123"), ESearchCase::CaseSensitive));
	EXPECT_EQ(ToStd(Ticket.Ticket.Filename), "pack.zip");
	EXPECT_EQ(ToStd(Ticket.Ticket.Title), "Pack");
	EXPECT_EQ(ToStd(Ticket.Ticket.Version), "2.0");
}

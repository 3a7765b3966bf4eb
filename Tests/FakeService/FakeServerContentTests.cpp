#include "FakeServiceTestSupport.h"

#include "Platform/KolvexCrypto.h"
#include "Tests/KolvexFakeServer.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
	constexpr int32 PayloadSize = 3150049;
	const char* const PayloadDigest = "bf307d31e9c8cd84d4060ff48464d8532d29d64f6f2d15da2dd2a49fface1273";

	/** A ticket requested the way a cloud device asks (no sign-in needed); returns its download address. */
	FString IssueTicket(const FKolvexFakeServer& Fake)
	{
		const FFakeAnswer Answer = SendToFake(TEXT("POST"), Fake.BaseUrl() + TEXT("/api/plugin/resources/pack/install-ticket"),
			{ { TEXT("X-Brinmar-Device"), TEXT("device-0001") }, { TEXT("Content-Type"), TEXT("application/json") } }, TEXT("{}"));
		EXPECT_EQ(Answer.Code, 200);
		FString Rest;
		FString Url;
		Answer.Text.Split(TEXT("\"url\":\""), nullptr, &Rest);
		Rest.Split(TEXT("\""), &Url, nullptr);
		return Url;
	}

	FFakeAnswer Download(const FString& Url, const TCHAR* Range, const FTestHeaders& Extra = FTestHeaders())
	{
		FTestHeaders Headers = Extra;
		if (Range)
		{
			Headers.Add(TPair<FString, FString>(TEXT("Range"), Range));
		}
		return SendToFake(TEXT("GET"), Url, Headers);
	}

	/** Checks a 206 answer: its Content-Range, its ETag and that its body is exactly the payload from First to Last. */
	void ExpectSlice(const FKolvexFakeServer& Fake, const FFakeAnswer& Answer, int64 First, int64 Last, const std::string& Context)
	{
		EXPECT_EQ(Answer.Code, 206) << Context;
		EXPECT_EQ(ToStd(Answer.ContentRange), "bytes " + std::to_string(First) + "-" + std::to_string(Last) + "/3150049") << Context;
		EXPECT_EQ(ToStd(Answer.ETag), "\"blob-1\"") << Context;
		EXPECT_EQ(ToStd(Answer.ContentType), "application/octet-stream") << Context;
		ASSERT_EQ(Answer.Bytes.Num(), Last - First + 1) << Context;
		EXPECT_EQ(std::memcmp(Answer.Bytes.GetData(), Fake.Payload.GetData() + First, Answer.Bytes.Num()), 0) << Context;
	}

	std::string VersionAnswer(const char* Engine, const char* Latest, const char* Minimum, const std::string& Files)
	{
		return std::string("{\"latest\":\"") + Latest + "\",\"minimum\":\"" + Minimum + "\",\"downloadUrl\":\"https://" KOLVEX_SERVICE_HOST
			"/unreal-plugin/?engine=" + Engine + "\",\"files\":[" + Files + "]}";
	}
}

TEST(FakeServerContent, TicketsNeedASignInOrADeviceAndNameTheirTier)
{
	FKolvexFakeServer Fake;
	ASSERT_EQ(SignIn(Fake).Code, 200);
	const std::string Base = ToStd(Fake.BaseUrl());

	const struct
	{
		const char* Name;
		bool bPremium;
		FTestHeaders Headers;
		const char* Slug;
		int32 ExpectedCode;
		const char* ExpectedTier;
	} Cases[] = {
		{ "neither", false, {}, "pack", 401, nullptr },
		{ "unknown token", false, { { TEXT("Authorization"), TEXT("Bearer at-99") } }, "pack", 401, nullptr },
		{ "empty device", false, { { TEXT("X-Brinmar-Device"), TEXT("") } }, "pack", 401, nullptr },
		{ "signed in", false, { { TEXT("Authorization"), TEXT("Bearer at-3") } }, "pack", 200, "free" },
		{ "device alone", false, { { TEXT("X-Brinmar-Device"), TEXT("device-0001") } }, "other-pack", 200, "premium" },
		{ "signed in with device", false, { { TEXT("Authorization"), TEXT("Bearer at-3") }, { TEXT("X-Brinmar-Device"), TEXT("device-0002") } }, "pack", 200, "premium" },
		{ "premium member", true, { { TEXT("Authorization"), TEXT("Bearer at-3") }, { TEXT("X-Kolvex-Engine"), TEXT("4.26") } }, "pack_2", 200, "premium" },
	};
	int32 Issued = 0;
	for (const auto& Case : Cases)
	{
		Fake.bPremium = Case.bPremium;
		const int32 IdBefore = Fake.NextId;
		const FFakeAnswer Answer = SendToFake(TEXT("POST"),
			Fake.BaseUrl() + TEXT("/api/plugin/resources/") + FString(Case.Slug) + TEXT("/install-ticket"), Case.Headers, TEXT("{}"));
		EXPECT_EQ(Answer.Code, Case.ExpectedCode) << Case.Name;
		EXPECT_EQ(ToStd(Answer.ContentType), "application/json") << Case.Name;
		if (Case.ExpectedCode == 401)
		{
			EXPECT_EQ(ToStd(Answer.Text), "{\"error\":\"not_logged_in\"}") << Case.Name;
			EXPECT_EQ(Fake.NextId, IdBefore) << Case.Name;
			continue;
		}
		++Issued;
		const std::string Token = "tk-" + std::to_string(IdBefore);
		EXPECT_EQ(ToStd(Answer.Text), "{\"ticket\":{\"url\":\"" + Base + "/d/" + Token + "\",\"tier\":\"" + Case.ExpectedTier
			+ "\",\"size\":3150049,\"sha256\":\"" + PayloadDigest + "\",\"filename\":\"pack.zip\"},\"resource\":{\"slug\":\""
			+ Case.Slug + "\",\"title\":\"Pack\",\"version\":\"2026-10-01T00:00:00Z\"}}") << Case.Name;
		EXPECT_EQ(Fake.TicketUsesLeft.FindRef(FString(UTF8_TO_TCHAR(Token.c_str()))), 1000) << Case.Name;
	}
	EXPECT_EQ(Fake.TicketRequests, Issued);
	ASSERT_EQ(Fake.DeviceIds.Num(), 2);
	EXPECT_EQ(ToStd(Fake.DeviceIds[0]), "device-0001");
	EXPECT_EQ(ToStd(Fake.DeviceIds[1]), "device-0002");
}

TEST(FakeServerContent, TicketsStateTheTicketSha256KnobWhenSet)
{
	FKolvexFakeServer Fake;
	Fake.TicketSha256 = FString::ChrN(64, TEXT('0'));
	const FFakeAnswer Answer = SendToFake(TEXT("POST"), Fake.BaseUrl() + TEXT("/api/plugin/resources/pack/install-ticket"),
		{ { TEXT("X-Brinmar-Device"), TEXT("device-0001") } }, TEXT("{}"));
	EXPECT_NE(ToStd(Answer.Text).find("\"sha256\":\"" + std::string(64, '0') + "\""), std::string::npos) << ToStd(Answer.Text);
	EXPECT_EQ(ToStd(Fake.PayloadSha256), PayloadDigest);
}

TEST(FakeServerContent, RangesAreServedInSlicesAndRefusedPastTheEndOrReversed)
{
	FKolvexFakeServer Fake;
	const FString Url = IssueTicket(Fake);
	ASSERT_FALSE(Url.IsEmpty());

	const struct
	{
		const TCHAR* Range;
		int64 First;
		int64 Last;
	} Served[] = {
		{ nullptr, 0, 1048575 },
		{ TEXT("bytes=0-0"), 0, 0 },
		{ TEXT("bytes=3150048-3150048"), 3150048, 3150048 },
		{ TEXT("bytes=3150048-"), 3150048, 3150048 },
		{ TEXT("bytes=1000-"), 1000, 1049575 },
		{ TEXT("bytes=1000-1999"), 1000, 1999 },
		{ TEXT("bytes=3150000-4000000"), 3150000, 3150048 },
		{ TEXT("bytes=0-5000000"), 0, 1048575 },
		{ TEXT("BYTES=10-19"), 10, 19 },
		{ TEXT("bytes= 7-8"), 7, 8 },
		{ TEXT("bytes=-500"), 0, 500 },
		{ TEXT("bytes=abc-"), 0, 1048575 },
		{ TEXT("bytes=10"), 0, 1048575 },
		{ TEXT("items=10-19"), 0, 1048575 },
	};
	const TCHAR* const Refused[] = {
		TEXT("bytes=3150049-"),
		TEXT("bytes=99999999999-"),
		TEXT("bytes=2000-1000"),
		TEXT("bytes=5--3"),
	};

	TArray<FString> Sent;
	for (const auto& Case : Served)
	{
		const std::string Context = Case.Range ? ToStd(Case.Range) : "no Range";
		ExpectSlice(Fake, Download(Url, Case.Range), Case.First, Case.Last, Context);
		Sent.Add(Case.Range ? Case.Range : TEXT(""));
	}
	for (const TCHAR* Range : Refused)
	{
		const FFakeAnswer Answer = Download(Url, Range);
		EXPECT_EQ(Answer.Code, 416) << ToStd(Range);
		EXPECT_EQ(ToStd(Answer.Text), "{}") << ToStd(Range);
		EXPECT_EQ(ToStd(Answer.ContentType), "application/json") << ToStd(Range);
		Sent.Add(Range);
	}

	EXPECT_EQ(Fake.DownloadRequests, Sent.Num());
	ASSERT_EQ(Fake.DownloadRangeHeaders.Num(), Sent.Num());
	for (int32 Index = 0; Index < Sent.Num(); ++Index)
	{
		EXPECT_EQ(ToStd(Fake.DownloadRangeHeaders[Index]), ToStd(Sent[Index]));
	}
	// Refused ranges spend their use as served ones do.
	EXPECT_EQ(Fake.TicketUsesLeft.FindRef(TEXT("tk-1")), 1000 - Sent.Num());
}

TEST(FakeServerContent, WholePayloadTakesFourSlicesOrOneLargeOne)
{
	FKolvexFakeServer Fake;
	const FString Url = IssueTicket(Fake);

	TArray<uint8> Received;
	const char* const ExpectedRanges[] = {
		"bytes 0-1048575/3150049",
		"bytes 1048576-2097151/3150049",
		"bytes 2097152-3145727/3150049",
		"bytes 3145728-3150048/3150049",
	};
	for (const char* Expected : ExpectedRanges)
	{
		const int64 First = Received.Num();
		const FString Range = FString::Printf(TEXT("bytes=%lld-%lld"), First, First + 1048575);
		const FFakeAnswer Answer = Download(Url, *Range);
		EXPECT_EQ(Answer.Code, 206);
		EXPECT_EQ(ToStd(Answer.ContentRange), Expected);
		Received.Append(Answer.Bytes);
	}
	EXPECT_EQ(Received.Num(), PayloadSize);
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256Hex(Received)), PayloadDigest);

	Fake.MaxBytesPerRequest = 16777216;
	const FFakeAnswer Whole = Download(Url, TEXT("bytes=0-"));
	EXPECT_EQ(ToStd(Whole.ContentRange), "bytes 0-3150048/3150049");
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256Hex(Whole.Bytes)), PayloadDigest);
}

TEST(FakeServerContent, TicketUsesRunOutPerRequest)
{
	FKolvexFakeServer Fake;
	Fake.UsesPerTicket = 1;
	const FString Single = IssueTicket(Fake);
	Fake.UsesPerTicket = 2;
	const FString Double = IssueTicket(Fake);
	// A later change of the knob leaves issued tickets as they were.
	Fake.UsesPerTicket = 50;

	EXPECT_EQ(Download(Single, TEXT("bytes=0-9")).Code, 206);
	const FFakeAnswer Expired = Download(Single, TEXT("bytes=10-19"));
	EXPECT_EQ(Expired.Code, 410);
	EXPECT_EQ(ToStd(Expired.Text), "{\"error\":\"ticket_expired\"}");
	EXPECT_EQ(Fake.DownloadRequests, 2);
	ASSERT_EQ(Fake.DownloadRangeHeaders.Num(), 1);
	EXPECT_EQ(ToStd(Fake.DownloadRangeHeaders[0]), "bytes=0-9");

	EXPECT_EQ(Download(Double, TEXT("bytes=3150049-")).Code, 416);
	EXPECT_EQ(Download(Double, TEXT("bytes=0-9")).Code, 206);
	EXPECT_EQ(Download(Double, TEXT("bytes=0-9")).Code, 410);

	const FFakeAnswer Unknown = Download(Fake.BaseUrl() + TEXT("/d/tk-999"), TEXT("bytes=0-9"));
	EXPECT_EQ(Unknown.Code, 410);
	EXPECT_EQ(ToStd(Unknown.Text), "{\"error\":\"ticket_expired\"}");
	EXPECT_EQ(Fake.DownloadRequests, 6);
	EXPECT_EQ(Fake.DownloadRangeHeaders.Num(), 3);
}

TEST(FakeServerContent, IfRangeWithAStaleETagStillGetsTheRange)
{
	// The fake has one blob whose ETag never changes, so it does not judge If-Range: a resume always continues.
	FKolvexFakeServer Fake;
	const FString Url = IssueTicket(Fake);
	const FFakeAnswer Answer = Download(Url, TEXT("bytes=1000-1999"), { { TEXT("If-Range"), TEXT("\"blob-0\"") } });
	ExpectSlice(Fake, Answer, 1000, 1999, "stale If-Range");
}

TEST(FakeServerContent, VersionAnswerListsReleaseFilesOnlyWithAReleaseArchive)
{
	FKolvexFakeServer Fake;
	const std::string Release = ToStd(Fake.BaseUrl()) + "/files/release";
	const TArray<uint8> Zip = { 'P', 'K', 5, 6, 0, 0, 0, 0 };
	const std::string ZipDigest = ToStd(KolvexCrypto::Sha256Hex(Zip));
	const auto Files = [&Release](const char* Engine, const std::string& Digest)
	{
		std::string Text;
		for (const char* Platform : { "Win64", "Mac", "Linux" })
		{
			Text += (Text.empty() ? "" : ",") + std::string("{\"engine\":\"") + Engine + "\",\"platform\":\"" + Platform + "\",\"url\":\""
				+ Release + "\",\"sha256\":\"" + Digest + "\"}";
		}
		return Text;
	};

	const struct
	{
		const char* Name;
		const TCHAR* Query;
		TFunction<void()> Setup;
		std::string Expected;
	} Cases[] = {
		{ "defaults", TEXT("?engine=4.26"), [] {}, VersionAnswer("4.26", "1.0.0", "1.0.0", "") },
		{ "no engine", TEXT(""), [] {}, VersionAnswer("", "1.0.0", "1.0.0", "") },
		{ "versions and a release", TEXT("?engine=4.26"),
			[&Fake, &Zip] { Fake.LatestVersion = TEXT("1.2.0"); Fake.MinimumVersion = TEXT("1.1.0"); Fake.ReleaseZip = Zip; },
			VersionAnswer("4.26", "1.2.0", "1.1.0", Files("4.26", ZipDigest)) },
		{ "stated release digest", TEXT("?engine=5.0"), [&Fake] { Fake.ReleaseSha256 = TEXT("abc123"); },
			VersionAnswer("5.0", "1.2.0", "1.1.0", Files("5.0", "abc123")) },
	};
	int32 Requests = 0;
	for (const auto& Case : Cases)
	{
		Case.Setup();
		const FFakeAnswer Answer = SendToFake(TEXT("GET"), Fake.BaseUrl() + TEXT("/api/plugin/version") + Case.Query);
		++Requests;
		EXPECT_EQ(Answer.Code, 200) << Case.Name;
		EXPECT_EQ(ToStd(Answer.ContentType), "application/json") << Case.Name;
		EXPECT_EQ(ToStd(Answer.Text), Case.Expected) << Case.Name;
		EXPECT_EQ(Fake.VersionRequests, Requests) << Case.Name;
	}
}

TEST(FakeServerContent, ReleaseRouteServesTheArchiveUncounted)
{
	FKolvexFakeServer Fake;
	const FFakeAnswer Empty = SendToFake(TEXT("GET"), Fake.BaseUrl() + TEXT("/files/release"));
	EXPECT_EQ(Empty.Code, 200);
	EXPECT_EQ(ToStd(Empty.ContentType), "application/zip");
	EXPECT_EQ(Empty.Bytes.Num(), 0);

	Fake.ReleaseZip = TArray<uint8>(Fake.Payload.GetData(), 200000);
	const FFakeAnswer Served = SendToFake(TEXT("GET"), Fake.BaseUrl() + TEXT("/files/release"));
	EXPECT_EQ(Served.Code, 200);
	EXPECT_TRUE(Served.Bytes == Fake.ReleaseZip);
	EXPECT_EQ(Fake.VersionRequests, 0);
	EXPECT_EQ(Fake.DownloadRequests, 0);
}

TEST(FakeServerContent, FeedbackIsKeptOrRefusedByTheStatusKnob)
{
	FKolvexFakeServer Fake;
	const FString Url = Fake.BaseUrl() + TEXT("/api/plugin/feedback");
	const FTestHeaders Json = { { TEXT("Content-Type"), TEXT("application/json") } };
	const FString First = TEXT("{\"message\":\"première\"}");
	const FString Second = TEXT("{\"message\":\"second\"}");

	const struct
	{
		int32 Status;
		const FString* Body;
		const char* ExpectedText;
		int32 ExpectedKept;
	} Cases[] = {
		{ 201, &First, "{\"id\":\"1\"}", 1 },
		{ 429, &Second, "{\"error\":\"rate_limited\"}", 1 },
		{ 503, &Second, "{\"error\":\"rate_limited\"}", 1 },
		{ 201, &Second, "{\"id\":\"2\"}", 2 },
	};
	for (const auto& Case : Cases)
	{
		Fake.FeedbackStatus = Case.Status;
		const FFakeAnswer Answer = SendToFake(TEXT("POST"), Url, Json, *Case.Body);
		EXPECT_EQ(Answer.Code, Case.Status);
		EXPECT_EQ(ToStd(Answer.Text), Case.ExpectedText) << Case.Status;
		EXPECT_EQ(Fake.FeedbackBodies.Num(), Case.ExpectedKept) << Case.Status;
	}
	ASSERT_EQ(Fake.FeedbackBodies.Num(), 2);
	EXPECT_TRUE(Fake.FeedbackBodies[0].Equals(First, ESearchCase::CaseSensitive));
	EXPECT_TRUE(Fake.FeedbackBodies[1].Equals(Second, ESearchCase::CaseSensitive));
}

// The ticket and download routes are bound at their prefixes; only the forms "/<slug>/install-ticket" and "/<token>"
// after them are theirs. Every other address below those prefixes, and every address beyond another route's path,
// gets the server's plain 404, alive or destroyed, and counts nothing.
TEST(FakeServerContent, OnlyTheTicketAndDownloadFormsBelowTheirPrefixesAreServed)
{
	const FTestHeaders Device = { { TEXT("X-Brinmar-Device"), TEXT("device-0001") } };
	const struct
	{
		const TCHAR* Verb;
		const TCHAR* Path;
	} Unknown[] = {
		{ TEXT("POST"), TEXT("/api/plugin/resources") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/pack") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/install-ticket") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/a/b/install-ticket") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/a%2Fb/install-ticket") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/%2Fpack/install-ticket") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/pack/install-ticket/x") },
		{ TEXT("POST"), TEXT("/api/plugin/resources/pack/install-tickets") },
		{ TEXT("GET"), TEXT("/api/plugin/resources/pack/install-ticket") },
		{ TEXT("GET"), TEXT("/d") },
		{ TEXT("GET"), TEXT("/d/tk-1/x") },
		{ TEXT("GET"), TEXT("/d/tk-1%2Fx") },
		{ TEXT("POST"), TEXT("/d/tk-1") },
		{ TEXT("GET"), TEXT("/api/plugin/version/x") },
		{ TEXT("GET"), TEXT("/files/release/x") },
		{ TEXT("POST"), TEXT("/api/plugin/oauth/token/x") },
	};

	FString Base;
	{
		FKolvexFakeServer Fake;
		Base = Fake.BaseUrl();
		const FString Url = IssueTicket(Fake);
		ASSERT_EQ(ToStd(Url), ToStd(Base + TEXT("/d/tk-1")));
		for (const auto& Case : Unknown)
		{
			const FFakeAnswer Answer = SendToFake(Case.Verb, Base + Case.Path, Device, TEXT("{}"));
			EXPECT_EQ(Answer.Code, 404) << ToStd(Case.Path);
			EXPECT_TRUE(Answer.Text.IsEmpty()) << ToStd(Case.Path);
		}
		EXPECT_EQ(Fake.TicketRequests, 1);
		EXPECT_EQ(Fake.DownloadRequests, 0);
		EXPECT_EQ(Fake.VersionRequests, 0);

		// The forms themselves, with the literal part in another case and the slug's and token's case kept.
		const FFakeAnswer Ticket = SendToFake(TEXT("POST"), Base + TEXT("/API/plugin/resources/My_Pack/INSTALL-TICKET"), Device, TEXT("{}"));
		EXPECT_EQ(Ticket.Code, 200);
		EXPECT_NE(ToStd(Ticket.Text).find("\"slug\":\"My_Pack\""), std::string::npos) << ToStd(Ticket.Text);
		EXPECT_EQ(Download(Base + TEXT("/D/TK-1/"), TEXT("bytes=0-9")).Code, 206);
		EXPECT_EQ(Fake.DownloadRequests, 1);

		// The server passes escapes on; the slug and the token are what they stand for.
		const FFakeAnswer Escaped = SendToFake(TEXT("POST"), Base + TEXT("/api/plugin/resources/My%5FPack/install-ticket"), Device, TEXT("{}"));
		EXPECT_EQ(Escaped.Code, 200);
		EXPECT_NE(ToStd(Escaped.Text).find("\"slug\":\"My_Pack\""), std::string::npos) << ToStd(Escaped.Text);
		EXPECT_EQ(Download(Base + TEXT("/d/tk%2D1"), TEXT("bytes=0-9")).Code, 206);
		EXPECT_EQ(Fake.DownloadRequests, 2);
	}
	for (const auto& Case : Unknown)
	{
		EXPECT_EQ(SendToFake(Case.Verb, Base + Case.Path, Device, TEXT("{}")).Code, 404) << ToStd(Case.Path);
	}
}

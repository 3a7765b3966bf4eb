#include "CoreMinimal.h"
#include "KolvexTestSupport.h"
#include "Service/KolvexHttp.h"
#include "Service/KolvexSystemSecretStore.h"
#include "UI/KolvexBridgeRules.h"

#include <gtest/gtest.h>

#include <string>

using KolvexTestUtil::ToStd;

TEST(KolvexUrlAuthority, ParseAuthoritySplitsSchemeAuthorityHostAndPortAsWritten)
{
	struct FCase
	{
		const TCHAR* Url;
		bool bHasAuthority;
		const char* Scheme;
		const char* Authority;
		bool bEndsAtBackslash;
		bool bHasUserInfo;
		const char* Host;
		bool bIpLiteral;
		bool bLiteralMalformed;
		bool bHasPort;
		const char* Port;
	};
	const FCase Cases[] =
	{
		{ TEXT("HTTPS://Brinmar.Example:8443/p?q#f"), true, "HTTPS", "Brinmar.Example:8443", false, false, "Brinmar.Example", false, false, true, "8443" },
		{ TEXT("https://brinmar.example?x=https://evil.example"), true, "https", "brinmar.example", false, false, "brinmar.example", false, false, false, "" },
		{ TEXT("https://brinmar.example#@evil.example"), true, "https", "brinmar.example", false, false, "brinmar.example", false, false, false, "" },
		// The port is everything after the first colon, as written: empty, signed or holding more colons.
		{ TEXT("https://brinmar.example:/x"), true, "https", "brinmar.example:", false, false, "brinmar.example", false, false, true, "" },
		{ TEXT("https://a:b:443/"), true, "https", "a:b:443", false, false, "a", false, false, true, "b:443" },
		{ TEXT("https://brinmar.example:+1%34/"), true, "https", "brinmar.example:+1%34", false, false, "brinmar.example", false, false, true, "+1%34" },
		// User information runs to the last "@"; the host follows it.
		{ TEXT("https://user:pw@a@brinmar.example:8443/"), true, "https", "user:pw@a@brinmar.example:8443", false, true, "brinmar.example", false, false, true, "8443" },
		{ TEXT("https://brinmar.example@/"), true, "https", "brinmar.example@", false, true, "", false, false, false, "" },
		// A backslash ends the authority, and the record says so.
		{ TEXT("https://brinmar.example\\@evil.example/"), true, "https", "brinmar.example", true, false, "brinmar.example", false, false, false, "" },
		{ TEXT("https://brinmar.example/a\\b"), true, "https", "brinmar.example", false, false, "brinmar.example", false, false, false, "" },
		// IPv6 literals keep their brackets and their colons.
		{ TEXT("https://[2001:DB8::1]:443/x"), true, "https", "[2001:DB8::1]:443", false, false, "[2001:DB8::1]", true, false, true, "443" },
		{ TEXT("https://[::1]/"), true, "https", "[::1]", false, false, "[::1]", true, false, false, "" },
		{ TEXT("https://[::1]x/"), true, "https", "[::1]x", false, false, "[::1]", true, true, false, "" },
		{ TEXT("https://[::1/"), true, "https", "[::1", false, false, "[::1", true, true, false, "" },
		{ TEXT("https://x]:80/"), true, "https", "x]:80", false, false, "x]", false, false, true, "80" },
		// Empty authorities, and addresses without "://".
		{ TEXT("https://"), true, "https", "", false, false, "", false, false, false, "" },
		{ TEXT("https:///x"), true, "https", "", false, false, "", false, false, false, "" },
		{ TEXT("javascript://https://x/"), true, "javascript", "https:", false, false, "https", false, false, true, "" },
		{ TEXT("https:brinmar.example"), false, "", "", false, false, "", false, false, false, "" },
		{ TEXT("//brinmar.example/"), false, "", "", false, false, "", false, false, false, "" },
		{ TEXT(""), false, "", "", false, false, "", false, false, false, "" },
	};
	for (const FCase& Case : Cases)
	{
		const FKolvexUrlAuthority Parsed = KolvexHttp::ParseAuthority(Case.Url);
		EXPECT_EQ(Parsed.bHasAuthority, Case.bHasAuthority) << ToStd(Case.Url);
		EXPECT_EQ(ToStd(Parsed.Scheme), Case.Scheme) << ToStd(Case.Url);
		EXPECT_EQ(ToStd(Parsed.Authority), Case.Authority) << ToStd(Case.Url);
		EXPECT_EQ(Parsed.bEndsAtBackslash, Case.bEndsAtBackslash) << ToStd(Case.Url);
		EXPECT_EQ(Parsed.bHasUserInfo, Case.bHasUserInfo) << ToStd(Case.Url);
		EXPECT_EQ(ToStd(Parsed.Host), Case.Host) << ToStd(Case.Url);
		EXPECT_EQ(Parsed.bIpLiteral, Case.bIpLiteral) << ToStd(Case.Url);
		EXPECT_EQ(Parsed.bLiteralMalformed, Case.bLiteralMalformed) << ToStd(Case.Url);
		EXPECT_EQ(Parsed.bHasPort, Case.bHasPort) << ToStd(Case.Url);
		EXPECT_EQ(ToStd(Parsed.Port), Case.Port) << ToStd(Case.Url);
	}
}

TEST(KolvexUrlAuthority, EachReaderKeepsItsOwnAnswerOverTrickyAddresses)
{
	// Three readers of an address's authority, each with its own verdict: the request policy, the credential name of
	// a site and the bridge's origin. The rows pin all three answers side by side, so a change to the shared reading
	// that moves any one of them shows here; where they differ, each keeps its own.
	struct FCase
	{
		const TCHAR* Url;
		/** KolvexHttp::IsAllowedUrl. */
		bool bAllowed;
		/** FKolvexSystemSecretStore::TargetNameForSite. */
		const char* Target;
		/** KolvexBridgeRules::ParseOrigin; "" when it yields none, and then Host and bHasPort are not compared. */
		const char* Origin;
		const char* Host;
		bool bHasPort;
	};
	const FCase Cases[] =
	{
		// Ports.
		{ TEXT("https://brinmar.example:443/"), true, "Kolvex/brinmar.example", "https://brinmar.example:443", "brinmar.example", true },
		{ TEXT("https://brinmar.example:0443/"), true, "Kolvex/brinmar.example", "https://brinmar.example:0443", "brinmar.example", true },
		{ TEXT("https://brinmar.example:"), false, "Kolvex/brinmar.example", "", "", false },
		{ TEXT("https://brinmar.example:/x"), false, "Kolvex/brinmar.example", "", "", false },
		{ TEXT("https://brinmar.example:0/"), false, "Kolvex/invalid:https://brinmar.example:0/", "https://brinmar.example:0", "brinmar.example", true },
		{ TEXT("https://brinmar.example:65536/"), false, "Kolvex/invalid:https://brinmar.example:65536/", "https://brinmar.example:65536", "brinmar.example", true },
		{ TEXT("https://brinmar.example:123456/"), false, "Kolvex/invalid:https://brinmar.example:123456/", "https://brinmar.example:123456", "brinmar.example", true },
		{ TEXT("https://brinmar.example:+443/"), false, "Kolvex/invalid:https://brinmar.example:+443/", "https://brinmar.example:+443", "brinmar.example", true },
		{ TEXT("https://brinmar.example:-1/"), false, "Kolvex/invalid:https://brinmar.example:-1/", "https://brinmar.example:-1", "brinmar.example", true },
		{ TEXT("https://brinmar.example:4.4/"), false, "Kolvex/invalid:https://brinmar.example:4.4/", "https://brinmar.example:4.4", "brinmar.example", true },
		{ TEXT("https://brinmar.example:443:443/"), false, "Kolvex/brinmar.example:443", "", "", false },
		{ TEXT("https://a:b:443/"), false, "Kolvex/a:b", "", "", false },
		{ TEXT("https://a:b]/"), false, "Kolvex/a:b]", "", "", false },
		{ TEXT("http://127.0.0.1:8080/"), true, "Kolvex/127.0.0.1:8080", "http://127.0.0.1:8080", "127.0.0.1", true },
		{ TEXT("http://localhost:8080:/"), false, "Kolvex/localhost:8080", "", "", false },
		{ TEXT("https://::1/"), false, "Kolvex/::1", "", "", false },
		{ TEXT("https://:443/"), false, "Kolvex/invalid:https://:443/", "", "", false },
		// IPv6 literals.
		{ TEXT("https://[::1]/"), true, "Kolvex/[::1]", "", "", false },
		{ TEXT("https://[::1]:8443/"), true, "Kolvex/[::1]:8443", "", "", false },
		{ TEXT("https://[::1]:443/"), true, "Kolvex/[::1]", "", "", false },
		{ TEXT("https://[::1]:/"), false, "Kolvex/[::1]", "", "", false },
		{ TEXT("https://[::1]x/"), false, "Kolvex/[::1]x", "", "", false },
		{ TEXT("https://[::1]:x/"), false, "Kolvex/invalid:https://[::1]:x/", "", "", false },
		{ TEXT("https://[::1/"), false, "Kolvex/[::1", "", "", false },
		{ TEXT("https://[::1]:80]/"), false, "Kolvex/[::1]:80]", "", "", false },
		{ TEXT("https://[]/"), true, "Kolvex/[]", "", "", false },
		{ TEXT("https://x]:80/"), true, "Kolvex/x]:80", "", "", false },
		{ TEXT("http://[::1]:8080/"), false, "Kolvex/[::1]:8080", "", "", false },
		{ TEXT("https://[2001:DB8::1]/"), true, "Kolvex/[2001:db8::1]", "", "", false },
		// User information.
		{ TEXT("https://user@brinmar.example/"), false, "Kolvex/invalid:https://user@brinmar.example/", "", "", false },
		{ TEXT("https://user:pw@brinmar.example:8443/"), false, "Kolvex/invalid:https://user:pw@brinmar.example:8443/", "", "", false },
		{ TEXT("https://brinmar.example@/"), false, "Kolvex/invalid:https://brinmar.example@/", "", "", false },
		{ TEXT("https://@brinmar.example/"), false, "Kolvex/invalid:https://@brinmar.example/", "", "", false },
		{ TEXT("http://127.0.0.1:1@elsewhere.example/"), false, "Kolvex/invalid:http://127.0.0.1:1@elsewhere.example/", "", "", false },
		{ TEXT("https://brinmar.example/@x"), true, "Kolvex/brinmar.example", "https://brinmar.example", "brinmar.example", false },
		{ TEXT("https://brinmar.example?@x"), true, "Kolvex/brinmar.example", "https://brinmar.example", "brinmar.example", false },
		{ TEXT("https://brinmar.example#@x"), true, "Kolvex/brinmar.example", "https://brinmar.example", "brinmar.example", false },
		// Backslashes.
		{ TEXT("https://brinmar.example\\x"), false, "Kolvex/invalid:https://brinmar.example\\x", "https://brinmar.example", "brinmar.example", false },
		{ TEXT("https://brinmar.example\\@evil.example/"), false, "Kolvex/invalid:https://brinmar.example\\@evil.example/", "https://brinmar.example", "brinmar.example", false },
		{ TEXT("https://evil.example\\.brinmar.example/"), false, "Kolvex/invalid:https://evil.example\\.brinmar.example/", "https://evil.example", "evil.example", false },
		{ TEXT("https://brinmar.example:8443\\x"), false, "Kolvex/invalid:https://brinmar.example:8443\\x", "https://brinmar.example:8443", "brinmar.example", true },
		{ TEXT("https://\\brinmar.example/"), false, "Kolvex/invalid:https://\\brinmar.example/", "", "", false },
		{ TEXT("http://127.0.0.1:8080\\x"), false, "Kolvex/invalid:http://127.0.0.1:8080\\x", "http://127.0.0.1:8080", "127.0.0.1", true },
		{ TEXT("https://brinmar.example/a\\b"), true, "Kolvex/brinmar.example", "https://brinmar.example", "brinmar.example", false },
		// Empty hosts.
		{ TEXT("https://"), false, "Kolvex/invalid:https://", "", "", false },
		{ TEXT("https:///x"), false, "Kolvex/invalid:https:///x", "", "", false },
		{ TEXT("https://?x"), false, "Kolvex/invalid:https://?x", "", "", false },
		{ TEXT("https://#x"), false, "Kolvex/invalid:https://#x", "", "", false },
		{ TEXT("http://:8080/"), false, "Kolvex/invalid:http://:8080/", "", "", false },
		// Trailing dots.
		{ TEXT("https://brinmar.example./"), true, "Kolvex/brinmar.example.", "https://brinmar.example.", "brinmar.example.", false },
		{ TEXT("https://brinmar.example.:8443/"), true, "Kolvex/brinmar.example.:8443", "https://brinmar.example.:8443", "brinmar.example.", true },
		{ TEXT("http://localhost.:8080/"), false, "Kolvex/localhost.:8080", "http://localhost.:8080", "localhost.", true },
		{ TEXT("https://./"), true, "Kolvex/.", "https://.", ".", false },
		// Upper case.
		{ TEXT("HTTPS://BRINMAR.EXAMPLE/"), true, "Kolvex/brinmar.example", "https://brinmar.example", "brinmar.example", false },
		{ TEXT("HtTp://LOCALHOST:8080/"), true, "Kolvex/localhost:8080", "http://localhost:8080", "localhost", true },
		{ TEXT("https://Brinmar.Example:8443/Path"), true, "Kolvex/brinmar.example:8443", "https://brinmar.example:8443", "brinmar.example", true },
		{ TEXT("https://BR\u0130NMAR.example/"), true, "Kolvex/br\u0130nmar.example", "", "", false },
		// Percent-encoding.
		{ TEXT("https://brinmar%2Eexample/"), true, "Kolvex/brinmar%2eexample", "", "", false },
		{ TEXT("https://brinmar.example%2f.evil.example/"), true, "Kolvex/brinmar.example%2f.evil.example", "", "", false },
		{ TEXT("https://brinmar.example:%34%34%33/"), false, "Kolvex/invalid:https://brinmar.example:%34%34%33/", "", "", false },
		{ TEXT("https://%5B::1%5D/"), false, "Kolvex/invalid:https://%5B::1%5D/", "", "", false },
		// No "//" after the scheme, or no scheme.
		{ TEXT("https:brinmar.example"), false, "Kolvex/invalid:https:brinmar.example", "", "", false },
		{ TEXT("https:/brinmar.example"), false, "Kolvex/invalid:https:/brinmar.example", "", "", false },
		{ TEXT("//brinmar.example/"), false, "Kolvex/invalid://brinmar.example/", "", "", false },
		{ TEXT("brinmar.example"), false, "Kolvex/invalid:brinmar.example", "", "", false },
		{ TEXT("https//brinmar.example"), false, "Kolvex/invalid:https//brinmar.example", "", "", false },
		{ TEXT("ftp://brinmar.example/"), false, "Kolvex/invalid:ftp://brinmar.example/", "", "", false },
		{ TEXT("httpsx://brinmar.example/"), false, "Kolvex/invalid:httpsx://brinmar.example/", "", "", false },
		{ TEXT("javascript://https://brinmar.example/"), false, "Kolvex/invalid:javascript://https://brinmar.example/", "", "", false },
		{ TEXT("https:/x://brinmar.example/"), false, "Kolvex/invalid:https:/x://brinmar.example/", "", "", false },
		// Blanks and control characters.
		{ TEXT("https://brin mar.example/"), false, "Kolvex/invalid:https://brin mar.example/", "", "", false },
		{ TEXT("https://brinmar.example/a b"), false, "Kolvex/brinmar.example", "https://brinmar.example", "brinmar.example", false },
		{ TEXT("https://brinmar.example\t/"), false, "Kolvex/invalid:https://brinmar.example\t/", "", "", false },
		{ TEXT(""), false, "Kolvex/invalid:", "", "", false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexHttp::IsAllowedUrl(Case.Url), Case.bAllowed) << ToStd(Case.Url);
		EXPECT_EQ(ToStd(FKolvexSystemSecretStore::TargetNameForSite(Case.Url)), Case.Target) << ToStd(Case.Url);
		FString Host;
		bool bHasPort = false;
		EXPECT_EQ(ToStd(KolvexBridgeRules::ParseOrigin(Case.Url, &Host, &bHasPort)), Case.Origin) << ToStd(Case.Url);
		if (*Case.Origin != 0)
		{
			EXPECT_EQ(ToStd(Host), Case.Host) << ToStd(Case.Url);
			EXPECT_EQ(bHasPort, Case.bHasPort) << ToStd(Case.Url);
		}
	}
}

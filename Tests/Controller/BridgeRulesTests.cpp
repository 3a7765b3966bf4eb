#include "CoreMinimal.h"
#include "KolvexTestSupport.h"
#include "UI/KolvexBridgeRules.h"

#include <gtest/gtest.h>

using KolvexTestUtil::ToStd;

namespace
{
	struct FOriginCase
	{
		const TCHAR* Url;
		/** "" when the URL must yield no origin. */
		const TCHAR* Origin;
		const TCHAR* Host;
		bool bHasPort;
	};
}

TEST(KolvexBridgeRules, ParseOriginKeepsSchemeAndAuthorityInLowerCase)
{
	const FOriginCase Cases[] = {
		{ TEXT("HTTPS://Brinmar.EXAMPLE:8443/Path/To?Query=1#Frag"), TEXT("https://brinmar.example:8443"), TEXT("brinmar.example"), true },
		{ TEXT("http://127.0.0.1:8080"), TEXT("http://127.0.0.1:8080"), TEXT("127.0.0.1"), true },
		{ TEXT("https://www.brinmar.example"), TEXT("https://www.brinmar.example"), TEXT("www.brinmar.example"), false },
		{ TEXT("https://brinmar.example?x=https://evil.example"), TEXT("https://brinmar.example"), TEXT("brinmar.example"), false },
		{ TEXT("https://brinmar.example#@evil.example"), TEXT("https://brinmar.example"), TEXT("brinmar.example"), false },
		// A backslash ends the authority as browsers read it, so an "@" after it is in the path.
		{ TEXT("https://brinmar.example\\@evil.example/x"), TEXT("https://brinmar.example"), TEXT("brinmar.example"), false },
		{ TEXT("https://evil.example\\.brinmar.example"), TEXT("https://evil.example"), TEXT("evil.example"), false },
		// The port is only judged numeric: its range and sign are the request policy's to refuse.
		{ TEXT("https://brinmar.example:65536/"), TEXT("https://brinmar.example:65536"), TEXT("brinmar.example"), true },
		{ TEXT("https://brinmar.example:+443/"), TEXT("https://brinmar.example:+443"), TEXT("brinmar.example"), true },
	};
	for (const FOriginCase& Case : Cases)
	{
		FString Host;
		bool bHasPort = !Case.bHasPort;
		EXPECT_EQ(ToStd(KolvexBridgeRules::ParseOrigin(Case.Url, &Host, &bHasPort)), ToStd(Case.Origin)) << ToStd(Case.Url);
		EXPECT_TRUE(Host.Equals(Case.Host, ESearchCase::CaseSensitive)) << ToStd(Case.Url) << " host " << ToStd(Host);
		EXPECT_EQ(bHasPort, Case.bHasPort) << ToStd(Case.Url);
	}
}

TEST(KolvexBridgeRules, ParseOriginRefusesWhatIsNotAPlainHttpAuthority)
{
	const TCHAR* const Urls[] = {
		TEXT("https://evil.example@brinmar.example/"),
		TEXT("https://brinmar.example@evil.example\\x"),
		TEXT("https://user:pass@brinmar.example/"),
		TEXT("https://"),
		TEXT("https:///path"),
		TEXT("https://:443/"),
		TEXT("https://brinmar.example:/"),
		TEXT("https://brinmar.example:https/"),
		TEXT("https://[::1]:443/"),
		TEXT("brinmar.example/path"),
		TEXT("ftp://brinmar.example/"),
		TEXT("file:///etc/passwd"),
		TEXT("about:blank"),
		TEXT("javascript:alert('https://brinmar.example')"),
		TEXT("javascript://https://brinmar.example/%0aalert(1)"),
		TEXT("https://brinmar.example\t.evil.example/"),
		TEXT("https://brin\nmar.example/"),
		TEXT("https://brinmar.example%2f.evil.example/"),
		TEXT("https://brinmar.example .evil.example/"),
		// Letters the locale folds onto ASCII (a dotted capital I, the Kelvin sign) are not ASCII letters.
		TEXT("https://br\u0130nmar.example/"),
		TEXT("https://\u212Aolvex.example/"),
		TEXT("https://brinmar\u3002example/"),
	};
	for (const TCHAR* Url : Urls)
	{
		FString Host = TEXT("untouched");
		bool bHasPort = true;
		EXPECT_EQ(ToStd(KolvexBridgeRules::ParseOrigin(Url, &Host, &bHasPort)), "") << ToStd(Url);
		EXPECT_EQ(ToStd(Host), "untouched") << ToStd(Url);
		EXPECT_TRUE(bHasPort) << ToStd(Url);
	}
}

TEST(KolvexBridgeRules, ExternalLinksGoOnlyToTheServiceOverHttpsWithoutPort)
{
	struct FCase
	{
		const TCHAR* Url;
		const TCHAR* SiteBaseUrl;
		bool bAllowed;
	};
	const TCHAR* const Site = TEXT("https://shop.other.example");
	const FCase Cases[] = {
		{ TEXT("https://brinmar.example/resources/tree-pack"), Site, true },
		{ TEXT("https://www.brinmar.example/"), Site, true },
		{ TEXT("HTTPS://WWW.Brinmar.Example/Pricing"), Site, true },
		{ TEXT("https://shop.other.example/p?x=1"), Site, true },
		{ TEXT("https://www.shop.other.example/"), Site, true },
		{ TEXT("https://shop.other.example/"), TEXT("https://www.shop.other.example/kolvex"), true },
		{ TEXT("https://brinmar.example/"), TEXT(""), true },
		{ TEXT("https://shop.other.example/"), TEXT("not a url"), false },
		{ TEXT("http://brinmar.example/"), Site, false },
		{ TEXT("https://brinmar.example:443/"), Site, false },
		{ TEXT("https://brinmar.example:8443/"), Site, false },
		{ TEXT("javascript:alert(1)//https://brinmar.example/"), Site, false },
		{ TEXT("javascript:https://brinmar.example/"), Site, false },
		{ TEXT("file://brinmar.example/etc/passwd"), Site, false },
		{ TEXT("https://user@brinmar.example/"), Site, false },
		{ TEXT("https://brinmar.example@evil.example/"), Site, false },
		{ TEXT("https://evil.example\\@brinmar.example/"), Site, false },
		{ TEXT("https://evilbrinmar.example/"), Site, false },
		{ TEXT("https://brinmar.example.evil.example/"), Site, false },
		{ TEXT("https://evil.example.brinmar.example/"), Site, false },
		{ TEXT("https://www.www.brinmar.example/"), Site, false },
		{ TEXT("https://other.example/"), Site, false },
		{ TEXT(" https://brinmar.example/"), Site, false },
		{ TEXT("https://br\u0130nmar.example/"), Site, false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexBridgeRules::IsAllowedExternalUrl(Case.Url, Case.SiteBaseUrl), Case.bAllowed)
			<< ToStd(Case.Url) << " against " << ToStd(Case.SiteBaseUrl);
	}
}

TEST(KolvexBridgeRules, SlugsAreOneTo128AsciiLettersDigitsHyphensAndUnderscores)
{
	const FString Longest = FString::ChrN(127, TEXT('a')) + TEXT("Z");
	struct FCase
	{
		FString Slug;
		bool bValid;
	};
	const FCase Cases[] = {
		{ TEXT("tree-pack_2"), true },
		{ TEXT("A"), true },
		{ Longest, true },
		{ Longest + TEXT("9"), false },
		{ TEXT(""), false },
		{ TEXT("../etc"), false },
		{ TEXT("a/b"), false },
		{ TEXT("a\\b"), false },
		{ TEXT("tree pack"), false },
		{ TEXT("a.b"), false },
		{ TEXT("a\tb"), false },
		{ TEXT("caf\u00e9"), false },
		{ TEXT("\u0130stanbul"), false },
		{ TEXT("pack\u0661"), false },
		{ TEXT("\uFF21\uFF22"), false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexBridgeRules::IsValidSlug(Case.Slug), Case.bValid) << ToStd(Case.Slug);
	}
}

TEST(KolvexBridgeRules, InPageAddressesKeepToThePortalsOrigin)
{
	struct FCase
	{
		const TCHAR* Url;
		const TCHAR* Portal;
		bool bAllowed;
	};
	const TCHAR* const Portal = TEXT("https://brinmar.example/kolvex/");
	const FCase Cases[] = {
		{ TEXT("about:blank"), Portal, true },
		{ TEXT("ABOUT:Blank"), TEXT(""), true },
		{ TEXT("https://brinmar.example/kolvex/resources?x=1#top"), Portal, true },
		{ TEXT("https://BRINMAR.example/elsewhere"), Portal, true },
		{ TEXT("https://brinmar.example"), Portal, true },
		{ TEXT("http://127.0.0.1:8080/page"), TEXT("http://127.0.0.1:8080/kolvex"), true },
		{ TEXT("http://brinmar.example/kolvex/"), Portal, false },
		{ TEXT("https://brinmar.example:8443/kolvex/"), Portal, false },
		{ TEXT("https://brinmar.example:443/kolvex/"), Portal, false },
		{ TEXT("https://www.brinmar.example/kolvex/"), Portal, false },
		{ TEXT("https://shop.brinmar.example/"), Portal, false },
		{ TEXT("http://127.0.0.1:8081/page"), TEXT("http://127.0.0.1:8080/kolvex"), false },
		{ TEXT("about:blank#x"), Portal, false },
		{ TEXT("javascript:alert(1)"), Portal, false },
		{ TEXT("https://brinmar.example/"), TEXT(""), false },
		{ TEXT(""), TEXT("not a url"), false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(KolvexBridgeRules::IsAllowedInPageUrl(Case.Url, Case.Portal), Case.bAllowed)
			<< ToStd(Case.Url) << " in " << ToStd(Case.Portal);
	}
}

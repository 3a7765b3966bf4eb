// The bridge's rules: which addresses and slugs the page may hand the plugin.

#include "UI/KolvexBridgeRules.h"

#include "Service/KolvexHttp.h"
#include "Common/KolvexServiceHost.h"

namespace KolvexBridgeRulesPrivate
{
	bool IsAsciiLetterOrDigit(TCHAR Char)
	{
		return (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('A') && Char <= TEXT('Z'))
			|| (Char >= TEXT('0') && Char <= TEXT('9'));
	}

	/**
	 * Lower-cases ASCII letters only. The locale's rules fold some non-ASCII letters onto ASCII ones (a dotted capital
	 * I becomes "i"), which would let a look-alike host pass for the service's.
	 */
	FString ToAsciiLower(const FString& Text)
	{
		FString Result(Text);
		for (TCHAR& Char : Result)
		{
			if (Char >= TEXT('A') && Char <= TEXT('Z'))
			{
				Char = Char - TEXT('A') + TEXT('a');
			}
		}
		return Result;
	}

	/** Host with one leading "www." removed (Host is already lower case). */
	FString WithoutWww(const FString& Host)
	{
		return Host.StartsWith(TEXT("www."), ESearchCase::CaseSensitive) ? Host.Mid(4) : Host;
	}
}

namespace KolvexBridgeRules
{
	FString ParseOrigin(const FString& Url, FString* OutHost, bool* OutHasPort)
	{
		using namespace KolvexBridgeRulesPrivate;

		const FKolvexUrlAuthority Parsed = KolvexHttp::ParseAuthority(Url);
		if (!Parsed.bHasAuthority)
		{
			return FString();
		}
		const FString Scheme = ToAsciiLower(Parsed.Scheme);
		if (!Scheme.Equals(TEXT("https"), ESearchCase::CaseSensitive) && !Scheme.Equals(TEXT("http"), ESearchCase::CaseSensitive))
		{
			return FString();
		}

		// A backslash ends the authority as a slash does: browsers read it so for http and https, and the page goes
		// where the browser reads it, so bEndsAtBackslash is no reason to refuse here. User information and bracketed
		// literals never name a host these rules accept.
		if (Parsed.bHasUserInfo || Parsed.bIpLiteral)
		{
			return FString();
		}
		const bool bHasPort = Parsed.bHasPort;
		if (bHasPort && !Parsed.Port.IsNumeric())
		{
			return FString();
		}
		const FString Host = ToAsciiLower(Parsed.Host);
		if (Host.IsEmpty())
		{
			return FString();
		}
		for (const TCHAR Char : Host)
		{
			if (!IsAsciiLetterOrDigit(Char) && Char != TEXT('-') && Char != TEXT('.'))
			{
				return FString();
			}
		}

		if (OutHost)
		{
			*OutHost = Host;
		}
		if (OutHasPort)
		{
			*OutHasPort = bHasPort;
		}
		return Scheme + TEXT("://") + ToAsciiLower(Parsed.Authority);
	}

	bool IsAllowedExternalUrl(const FString& Url, const FString& SiteBaseUrl)
	{
		using namespace KolvexBridgeRulesPrivate;

		if (!Url.StartsWith(TEXT("https://")))
		{
			return false;
		}
		FString Host;
		bool bHasPort = false;
		if (ParseOrigin(Url, &Host, &bHasPort).IsEmpty() || bHasPort)
		{
			return false;
		}
		const FString Candidate = WithoutWww(Host);
		if (Candidate.Equals(KolvexServiceHost::GetHost(), ESearchCase::CaseSensitive))
		{
			return true;
		}
		FString SiteHost;
		if (ParseOrigin(SiteBaseUrl, &SiteHost).IsEmpty() || SiteHost.IsEmpty())
		{
			return false;
		}
		return Candidate.Equals(WithoutWww(SiteHost), ESearchCase::CaseSensitive);
	}

	bool IsValidSlug(const FString& Slug)
	{
		if (Slug.Len() < 1 || Slug.Len() > 128)
		{
			return false;
		}
		for (const TCHAR Char : Slug)
		{
			if (!KolvexBridgeRulesPrivate::IsAsciiLetterOrDigit(Char) && Char != TEXT('-') && Char != TEXT('_'))
			{
				return false;
			}
		}
		return true;
	}

	bool IsAllowedInPageUrl(const FString& Url, const FString& PortalBaseUrl)
	{
		if (Url.Equals(TEXT("about:blank"), ESearchCase::IgnoreCase))
		{
			return true;
		}
		const FString PortalOrigin = ParseOrigin(PortalBaseUrl);
		if (PortalOrigin.IsEmpty())
		{
			return false;
		}
		return ParseOrigin(Url).Equals(PortalOrigin, ESearchCase::CaseSensitive);
	}
}

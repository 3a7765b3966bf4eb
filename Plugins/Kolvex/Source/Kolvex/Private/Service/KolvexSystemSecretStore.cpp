// The refresh token in the Windows Credential Manager, under the site's own target name.

#include "Service/KolvexSystemSecretStore.h"

#include "Platform/KolvexCredentials.h"
#include "Service/KolvexHttp.h"

namespace
{
	/** The user name every credential of the plugin carries. */
	const TCHAR* const CredentialUserName = TEXT("Kolvex");

	/** "host" or "host:port" of an http or https address, lower case, the scheme's default port left out; false when the address has none. */
	bool TryGetSiteAuthority(const FString& SiteBaseUrl, FString& OutAuthority)
	{
		// The address is read as the request policy reads it, so the credential is named after the host that requests
		// really go to.
		const FKolvexUrlAuthority Parsed = KolvexHttp::ParseAuthority(SiteBaseUrl);
		if (!Parsed.bHasAuthority)
		{
			return false;
		}
		int32 DefaultPort = 0;
		if (Parsed.Scheme.Equals(TEXT("https"), ESearchCase::IgnoreCase))
		{
			DefaultPort = 443;
		}
		else if (Parsed.Scheme.Equals(TEXT("http"), ESearchCase::IgnoreCase))
		{
			DefaultPort = 80;
		}
		else
		{
			return false;
		}

		// User information, separators that parsers disagree on, and blanks make the host ambiguous.
		if (Parsed.bHasUserInfo || Parsed.bEndsAtBackslash)
		{
			return false;
		}
		const FString& Authority = Parsed.Authority;
		for (const TCHAR Character : Authority)
		{
			if (Character <= TEXT(' ') || Character == 0x7F)
			{
				return false;
			}
		}

		// The port follows the last colon, unless that colon sits inside a bracketed IPv6 literal. This split, not the
		// record's, names the credential: a name must stay what it was when a token was stored under it. The two
		// splits part only for authorities the request policy refuses ("a:b:443", "[::1]x", an empty port).
		FString Host = Authority;
		FString Port;
		const int32 LastColon = Authority.Find(TEXT(":"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		const int32 CloseBracket = Authority.Find(TEXT("]"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		if (LastColon != INDEX_NONE && LastColon > CloseBracket)
		{
			Host = Authority.Left(LastColon);
			Port = Authority.Mid(LastColon + 1);
		}
		if (Host.IsEmpty())
		{
			return false;
		}

		OutAuthority = Host.ToLower();
		if (!Port.IsEmpty())
		{
			if (!KolvexHttp::IsValidPort(Port))
			{
				return false;
			}
			const int32 PortNumber = FCString::Atoi(*Port);
			if (PortNumber != DefaultPort)
			{
				OutAuthority += FString::Printf(TEXT(":%d"), PortNumber);
			}
		}
		return true;
	}
}

FKolvexSystemSecretStore::FKolvexSystemSecretStore(const FString& InTargetName)
	: TargetName(InTargetName)
{
}

FString FKolvexSystemSecretStore::TargetNameForSite(const FString& SiteBaseUrl)
{
	FString Authority;
	if (TryGetSiteAuthority(SiteBaseUrl, Authority))
	{
		return FString(TEXT("Kolvex/")) + Authority;
	}
	return FString(TEXT("Kolvex/invalid:")) + SiteBaseUrl;
}

bool FKolvexSystemSecretStore::Save(const FString& Token)
{
	const FTCHARToUTF8 Utf8(*Token, Token.Len());
	return KolvexCredentials::WriteGeneric(TargetName, CredentialUserName, reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
}

bool FKolvexSystemSecretStore::Load(FString& OutToken)
{
	TArray<uint8> Blob;
	if (!KolvexCredentials::ReadGeneric(TargetName, Blob))
	{
		return false;
	}

	int32 Size = Blob.Num();
	// Other writers store the text with its terminating zero byte.
	if (Size >= 1 && Blob[Size - 1] == 0)
	{
		--Size;
	}

	FString Token;
	if (Size > 0)
	{
		// A conversion given a length is not zero-terminated: copy exactly its length, then end the text at its
		// first zero character, as a C string would.
		const FUTF8ToTCHAR Text(reinterpret_cast<const ANSICHAR*>(Blob.GetData()), Size);
		Token = FString(Text.Length(), Text.Get());
		int32 ZeroAt = INDEX_NONE;
		if (Token.FindChar(TCHAR(0), ZeroAt))
		{
			Token.LeftInline(ZeroAt);
		}
	}

	OutToken = Token;
	return !OutToken.IsEmpty();
}

void FKolvexSystemSecretStore::Delete()
{
	KolvexCredentials::DeleteGeneric(TargetName);
}

// What the plugin asks of the platform: the default download folder and opening an address in the system browser.

#include "Service/KolvexPlatform.h"

#include "Common/KolvexFolders.h"
#include "HAL/PlatformProcess.h"

namespace KolvexPlatformPrivate
{
	bool IsRefusedInLaunch(TCHAR Char)
	{
		return Char < 0x20 || Char == 0x7F || Char == TEXT(' ') || Char == TEXT('"');
	}
}

FString KolvexPlatform::DefaultDownloadDirectory()
{
	return KolvexFolders::GetDefaultDownloadDir(KolvexFolders::GetUserDataDir());
}

bool KolvexPlatform::IsLaunchableUrl(const FString& Url)
{
	for (const TCHAR Char : Url)
	{
		if (KolvexPlatformPrivate::IsRefusedInLaunch(Char))
		{
			return false;
		}
	}
	return true;
}

FString KolvexPlatform::EncodeForLaunch(const FString& Url)
{
	FString Encoded;
	Encoded.Reserve(Url.Len());
	for (const TCHAR Char : Url)
	{
		if (KolvexPlatformPrivate::IsRefusedInLaunch(Char))
		{
			// Every refused character is ASCII, so its UTF-8 form is this one byte.
			static const TCHAR* const Hex = TEXT("0123456789ABCDEF");
			Encoded.AppendChar(TEXT('%'));
			Encoded.AppendChar(Hex[(Char >> 4) & 0xF]);
			Encoded.AppendChar(Hex[Char & 0xF]);
		}
		else
		{
			Encoded.AppendChar(Char);
		}
	}
	return Encoded;
}

bool KolvexPlatform::LaunchUrl(const FString& Url)
{
	if (!IsLaunchableUrl(Url))
	{
		return false;
	}
	FPlatformProcess::LaunchURL(*Url, TEXT(""), nullptr);
	return true;
}

#pragma once

#include "CoreMinimal.h"

// The service's built-in host name is a build setting (lower case, no "www."), given once by the build for the
// whole module; every default address, the credential target and the link rules derive from it.
#ifndef KOLVEX_SERVICE_HOST
#error "KOLVEX_SERVICE_HOST must be defined by the build (the host name of the built-in service)."
#endif

namespace KolvexServiceHost
{
	/**
	 * The three characters the service puts, followed by a dot, in front of every access token it issues; the
	 * problem report blanks out anything of that shape wherever it stands in a log line.
	 */
	static const TCHAR* const AccessTokenPrefix = TEXT("qzt");

	/** The built-in host name, such as "brinmar.example". */
	inline const TCHAR* GetHost()
	{
		return TEXT(KOLVEX_SERVICE_HOST);
	}

	/** The built-in site address: "https://" and the host name, without a trailing slash. */
	inline FString GetDefaultSiteBaseUrl()
	{
		return FString(TEXT("https://")) + GetHost();
	}

	/** The built-in store page: the site address followed by "/kolvex/". */
	inline FString GetDefaultPortalBaseUrl()
	{
		return GetDefaultSiteBaseUrl() + TEXT("/kolvex/");
	}
}

#pragma once

#include "CoreMinimal.h"

/**
 * What the plugin accepts from the store page: resource slugs, outside links for the system browser and addresses the
 * embedded browser may go to. Pure functions without state; any thread. Letters are judged as ASCII, never by the
 * locale, and compared ignoring case.
 */
namespace KolvexBridgeRules
{
	/**
	 * The lower-case origin ("<scheme>://<authority>") of an http or https URL, or "" when the URL is not one the rules
	 * accept: user information, bracketed or empty hosts, non-numeric ports and other schemes never yield one. On
	 * success writes the host (without port) and whether a port was given to the outputs that are set.
	 */
	FString ParseOrigin(const FString& Url, FString* OutHost = nullptr, bool* OutHasPort = nullptr);

	/**
	 * Whether Url may be opened in the system browser: https only, no port, and a host that is the service's built-in
	 * host or SiteBaseUrl's host, each with one leading "www." ignored.
	 */
	bool IsAllowedExternalUrl(const FString& Url, const FString& SiteBaseUrl);

	/** 1 to 128 characters, each an ASCII letter, an ASCII digit, "-" or "_". */
	bool IsValidSlug(const FString& Slug);

	/** "about:blank", or an address of exactly the portal's origin (scheme, host and port). */
	bool IsAllowedInPageUrl(const FString& Url, const FString& PortalBaseUrl);
}

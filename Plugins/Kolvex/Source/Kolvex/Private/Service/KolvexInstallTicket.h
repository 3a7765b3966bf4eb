#pragma once

#include "CoreMinimal.h"

/** What the service grants for one download. */
struct FKolvexInstallTicket
{
	/** The address of the file; the download applies the URL policy to it. */
	FString Url;

	/** The download tier the service named. */
	FString Tier;

	/** The file's size in bytes; at least 1 in a valid ticket. */
	int64 Size = 0;

	/** The file's SHA-256 as lower-case hexadecimal, or empty. */
	FString Sha256;

	/** The file's name. */
	FString Filename;

	/** The resource's title, or empty. */
	FString Title;

	/** The resource's version, or empty. */
	FString Version;
};

/** An install ticket, or why there is none. The default value is "not ok" with an empty error code. */
struct FKolvexTicketResult
{
	bool bOk = false;

	/** The error code when bOk is false. */
	FString Error;

	FKolvexInstallTicket Ticket;
};

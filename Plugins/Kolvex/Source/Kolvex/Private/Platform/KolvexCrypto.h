#pragma once

#include "CoreMinimal.h"

/** Random text for the sign-in, the PKCE challenge and SHA-256 digests, over OpenSSL's libcrypto. Any thread. */
namespace KolvexCrypto
{
	/** Two upper-case hexadecimal digits per byte, in order. */
	FString BytesToHex(const uint8* Bytes, int32 Count);

	/** Base64 in the URL-safe alphabet ("-" and "_"), without padding. */
	FString Base64UrlEncode(const uint8* Bytes, int32 Count);

	/** The S256 code challenge of a PKCE verifier: Base64url of the SHA-256 of its UTF-8 form (43 characters). */
	FString PkceChallenge(const FString& Verifier);

	/**
	 * Bytes random bytes from the system's secure source as URL-safe Base64 without padding (32 bytes give 43
	 * characters). Stops the editor on the fatal assertion if the source fails: no predictable value is handed out.
	 */
	FString RandomBase64Url(int32 Bytes);

	/**
	 * The SHA-256 of a file's bytes as 64 lower-case hexadecimal digits, streamed through one 1 MiB buffer; empty text
	 * when the file cannot be opened or read. Runs on worker threads.
	 */
	FString Sha256File(const FString& Path);

	/** The SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
	FString Sha256Hex(const TArray<uint8>& Bytes);
}

#pragma once

#include "CoreMinimal.h"

struct evp_md_ctx_st;

/**
 * A SHA-256 fed in pieces, over OpenSSL's incremental digest: the bytes in order through Update (or UpdateFromFile),
 * then Finish. A copy goes on from the same point on its own, so a digest can be taken of what has been added so far
 * while the original keeps growing. Once a step has failed the hash stays failed and Finish gives empty text. Used by
 * one thread at a time; it may be handed from thread to thread.
 */
class FKolvexSha256
{
public:
	FKolvexSha256();
	~FKolvexSha256();
	FKolvexSha256(const FKolvexSha256& Other);
	FKolvexSha256& operator=(const FKolvexSha256& Other);

	/** Adds Length bytes. False when the hash has failed (now or before). */
	bool Update(const void* Data, int64 Length);

	/**
	 * Adds the first Length bytes of the file at Path (the whole file when Length is negative), streamed through one
	 * 1 MiB buffer. False, and the hash has failed, when the file cannot be opened, holds fewer bytes or a read fails.
	 */
	bool UpdateFromFile(const FString& Path, int64 Length = -1);

	/** The digest of everything added, as 64 lower-case hexadecimal digits; empty when the hash has failed. Ends it. */
	FString Finish();

	/** The 32 bytes of the digest of everything added; false when the hash has failed. Ends it. */
	bool FinishBytes(uint8 (&OutDigest)[32]);

	/** The number of bytes added so far. */
	int64 GetLength() const;

	/** Whether a step failed (or the hash was finished): nothing more can be added. */
	bool HasFailed() const;

private:
	evp_md_ctx_st* Context = nullptr;
	int64 Length = 0;
	bool bFailed = false;
};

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
	 * The SHA-256 of a file's bytes as 64 lower-case hexadecimal digits, streamed through one 1 MiB buffer
	 * (FKolvexSha256::UpdateFromFile); empty text when the file cannot be opened or read. Runs on worker threads.
	 */
	FString Sha256File(const FString& Path);

	/** The SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
	FString Sha256Hex(const TArray<uint8>& Bytes);
}

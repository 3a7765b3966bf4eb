// SHA-256 of files and strings and random bytes, through OpenSSL's libcrypto.

#include "Platform/KolvexCrypto.h"

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "Misc/Base64.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

#define UI UI_ST
THIRD_PARTY_INCLUDES_START
#include <openssl/evp.h>
#include <openssl/rand.h>
THIRD_PARTY_INCLUDES_END
#undef UI

namespace
{
	/** Bytes hashed per read: large enough for full speed, small enough to hash any archive in bounded memory. */
	constexpr int64 Sha256BlockBytes = 1024 * 1024;

	/** Alignment of the block inside the read buffer (a memory page). */
	constexpr int64 BlockAlignment = 4096;

	constexpr int32 Sha256DigestBytes = 32;

	/** An OpenSSL digest context, freed on every path out. */
	struct FKolvexDigestContext
	{
		FKolvexDigestContext()
			: Context(EVP_MD_CTX_new())
		{
		}

		~FKolvexDigestContext()
		{
			EVP_MD_CTX_free(Context);
		}

		FKolvexDigestContext(const FKolvexDigestContext&) = delete;
		FKolvexDigestContext& operator=(const FKolvexDigestContext&) = delete;

		EVP_MD_CTX* Context;
	};

	FString DigestToLowerHex(const uint8* Digest)
	{
		return KolvexCrypto::BytesToHex(Digest, Sha256DigestBytes).ToLower();
	}
}

FString KolvexCrypto::BytesToHex(const uint8* Bytes, int32 Count)
{
	// The engine's own conversion already writes two upper-case digits per byte, high half first.
	return ::BytesToHex(Bytes, Count);
}

FString KolvexCrypto::Base64UrlEncode(const uint8* Bytes, int32 Count)
{
	FString Text = FBase64::Encode(Bytes, static_cast<uint32>(Count));
	Text.ReplaceInline(TEXT("+"), TEXT("-"), ESearchCase::CaseSensitive);
	Text.ReplaceInline(TEXT("/"), TEXT("_"), ESearchCase::CaseSensitive);
	// TrimChar removes one character at each end at most; padding may be two.
	while (Text.RemoveFromEnd(TEXT("="), ESearchCase::CaseSensitive))
	{
	}
	while (Text.RemoveFromStart(TEXT("="), ESearchCase::CaseSensitive))
	{
	}
	return Text;
}

FString KolvexCrypto::PkceChallenge(const FString& Verifier)
{
	const FTCHARToUTF8 Utf8(*Verifier, Verifier.Len());
	uint8 Digest[EVP_MAX_MD_SIZE];
	unsigned int DigestLength = 0;
	const bool bHashed = EVP_Digest(Utf8.Get(), static_cast<size_t>(Utf8.Length()), Digest, &DigestLength, EVP_sha256(), nullptr) == 1;
	check(bHashed && DigestLength == Sha256DigestBytes);
	return Base64UrlEncode(Digest, Sha256DigestBytes);
}

FString KolvexCrypto::RandomBase64Url(int32 Bytes)
{
	check(Bytes > 0);
	TArray<uint8> Random;
	Random.SetNumUninitialized(Bytes);
	verify(RAND_bytes(Random.GetData(), Bytes) == 1);
	return Base64UrlEncode(Random.GetData(), Random.Num());
}

FString KolvexCrypto::Sha256File(const FString& Path)
{
	const TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path, FILEREAD_Silent));
	if (!Reader)
	{
		return FString();
	}

	FKolvexDigestContext Digest;
	if (Digest.Context == nullptr || EVP_DigestInit_ex(Digest.Context, EVP_sha256(), nullptr) != 1)
	{
		return FString();
	}

	const int64 TotalSize = Reader->TotalSize();
	if (TotalSize < 0)
	{
		return FString();
	}
	// The block starts on a page boundary inside the one buffer: the system's copy into memory that is not aligned
	// to a cache line runs at a fraction of its speed, and large heap blocks start just past a page boundary.
	TArray<uint8> Buffer;
	Buffer.SetNumUninitialized(static_cast<int32>(FMath::Min(TotalSize, Sha256BlockBytes) + BlockAlignment));
	uint8* const Block = reinterpret_cast<uint8*>((reinterpret_cast<UPTRINT>(Buffer.GetData()) + BlockAlignment - 1) & ~static_cast<UPTRINT>(BlockAlignment - 1));
	for (int64 Offset = 0; Offset < TotalSize;)
	{
		const int64 BlockBytes = FMath::Min(TotalSize - Offset, Sha256BlockBytes);
		Reader->Serialize(Block, BlockBytes);
		if (Reader->IsError() || EVP_DigestUpdate(Digest.Context, Block, static_cast<size_t>(BlockBytes)) != 1)
		{
			return FString();
		}
		Offset += BlockBytes;
	}

	uint8 Result[EVP_MAX_MD_SIZE];
	unsigned int ResultLength = 0;
	if (EVP_DigestFinal_ex(Digest.Context, Result, &ResultLength) != 1 || ResultLength != Sha256DigestBytes)
	{
		return FString();
	}
	return DigestToLowerHex(Result);
}

FString KolvexCrypto::Sha256Hex(const TArray<uint8>& Bytes)
{
	uint8 Digest[EVP_MAX_MD_SIZE];
	unsigned int DigestLength = 0;
	const bool bHashed = EVP_Digest(Bytes.GetData(), static_cast<size_t>(Bytes.Num()), Digest, &DigestLength, EVP_sha256(), nullptr) == 1;
	check(bHashed && DigestLength == Sha256DigestBytes);
	return DigestToLowerHex(Digest);
}

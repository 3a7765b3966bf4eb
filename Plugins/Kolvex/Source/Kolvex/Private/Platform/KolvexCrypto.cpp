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
}

FKolvexSha256::FKolvexSha256()
	: Context(EVP_MD_CTX_new())
{
	bFailed = Context == nullptr || EVP_DigestInit_ex(Context, EVP_sha256(), nullptr) != 1;
}

FKolvexSha256::~FKolvexSha256()
{
	EVP_MD_CTX_free(Context);
}

FKolvexSha256::FKolvexSha256(const FKolvexSha256& Other)
	: Context(EVP_MD_CTX_new())
	, Length(Other.Length)
{
	bFailed = Other.bFailed || Context == nullptr || EVP_MD_CTX_copy_ex(Context, Other.Context) != 1;
}

FKolvexSha256& FKolvexSha256::operator=(const FKolvexSha256& Other)
{
	if (this != &Other)
	{
		Length = Other.Length;
		bFailed = Other.bFailed || Context == nullptr || EVP_MD_CTX_copy_ex(Context, Other.Context) != 1;
	}
	return *this;
}

bool FKolvexSha256::Update(const void* Data, int64 InLength)
{
	if (bFailed || InLength < 0 || (InLength > 0 && EVP_DigestUpdate(Context, Data, static_cast<size_t>(InLength)) != 1))
	{
		bFailed = true;
		return false;
	}
	Length += InLength;
	return true;
}

bool FKolvexSha256::UpdateFromFile(const FString& Path, int64 InLength)
{
	const TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path, FILEREAD_Silent));
	const int64 TotalSize = Reader ? Reader->TotalSize() : -1;
	const int64 Wanted = InLength < 0 ? TotalSize : InLength;
	if (bFailed || TotalSize < 0 || TotalSize < Wanted)
	{
		bFailed = true;
		return false;
	}
	// The block starts on a page boundary inside the one buffer: the system's copy into memory that is not aligned
	// to a cache line runs at a fraction of its speed, and large heap blocks start just past a page boundary.
	TArray<uint8> Buffer;
	Buffer.SetNumUninitialized(static_cast<int32>(FMath::Min(Wanted, Sha256BlockBytes) + BlockAlignment));
	uint8* const Block = reinterpret_cast<uint8*>((reinterpret_cast<UPTRINT>(Buffer.GetData()) + BlockAlignment - 1) & ~static_cast<UPTRINT>(BlockAlignment - 1));
	for (int64 Offset = 0; Offset < Wanted;)
	{
		const int64 BlockBytes = FMath::Min(Wanted - Offset, Sha256BlockBytes);
		Reader->Serialize(Block, BlockBytes);
		if (Reader->IsError())
		{
			bFailed = true;
			return false;
		}
		if (!Update(Block, BlockBytes))
		{
			return false;
		}
		Offset += BlockBytes;
	}
	return true;
}

bool FKolvexSha256::FinishBytes(uint8 (&OutDigest)[32])
{
	uint8 Digest[EVP_MAX_MD_SIZE];
	unsigned int DigestLength = 0;
	const bool bDone = !bFailed && EVP_DigestFinal_ex(Context, Digest, &DigestLength) == 1 && DigestLength == Sha256DigestBytes;
	// A finished context takes no more bytes.
	bFailed = true;
	if (bDone)
	{
		FMemory::Memcpy(OutDigest, Digest, Sha256DigestBytes);
	}
	return bDone;
}

FString FKolvexSha256::Finish()
{
	uint8 Digest[Sha256DigestBytes];
	return FinishBytes(Digest) ? KolvexCrypto::BytesToHex(Digest, Sha256DigestBytes).ToLower() : FString();
}

int64 FKolvexSha256::GetLength() const
{
	return Length;
}

bool FKolvexSha256::HasFailed() const
{
	return bFailed;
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
	FKolvexSha256 Hash;
	uint8 Digest[Sha256DigestBytes];
	const bool bHashed = Hash.Update(Utf8.Get(), Utf8.Length()) && Hash.FinishBytes(Digest);
	check(bHashed);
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
	FKolvexSha256 Hash;
	return Hash.UpdateFromFile(Path) ? Hash.Finish() : FString();
}

FString KolvexCrypto::Sha256Hex(const TArray<uint8>& Bytes)
{
	FKolvexSha256 Hash;
	const bool bHashed = Hash.Update(Bytes.GetData(), Bytes.Num());
	const FString Digest = Hash.Finish();
	check(bHashed && !Digest.IsEmpty());
	return Digest;
}

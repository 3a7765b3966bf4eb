#include "CoreMinimal.h"
#include "KolvexTestSupport.h"
#include "Platform/KolvexCrypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

using KolvexTestUtil::ToStd;

namespace
{
	const char* const EmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";


	TArray<uint8> Bytes(const char* Text)
	{
		TArray<uint8> Result;
		Result.Append(reinterpret_cast<const uint8*>(Text), static_cast<int32>(std::strlen(Text)));
		return Result;
	}
}

TEST(KolvexCrypto, HexAndBase64UrlEncodings)
{
	const uint8 TwoBytes[] = { 10, 255 };
	EXPECT_EQ(ToStd(KolvexCrypto::BytesToHex(TwoBytes, 2)), "0AFF");
	EXPECT_EQ(ToStd(KolvexCrypto::BytesToHex(nullptr, 0)), "");

	struct FCase
	{
		TArray<uint8> Input;
		const char* Encoded;
	};
	const FCase Cases[] =
	{
		{ {}, "" },
		{ { 0x00 }, "AA" },
		{ { 0xFB, 0xFF }, "-_8" },
		{ { 0xFB, 0xEF, 0xBE }, "----" },
		{ { 0xFF, 0xFF, 0xFF, 0xFF }, "_____w" },
		{ Bytes("hello"), "aGVsbG8" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(KolvexCrypto::Base64UrlEncode(Case.Input.GetData(), Case.Input.Num())), Case.Encoded) << Case.Encoded;
	}
}

TEST(KolvexCrypto, PkceChallengeOfTheRfc7636Example)
{
	EXPECT_EQ(ToStd(KolvexCrypto::PkceChallenge(TEXT("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"))), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(KolvexCrypto, RandomTextHasTheRightLengthAlphabetAndNeverRepeats)
{
	struct FCase
	{
		int32 Bytes;
		int32 Characters;
	};
	for (const FCase Case : { FCase{ 32, 43 }, FCase{ 16, 22 }, FCase{ 1, 2 }, FCase{ 3, 4 } })
	{
		std::set<std::string> Seen;
		for (int32 Draw = 0; Draw < 200; ++Draw)
		{
			const std::string Text = ToStd(KolvexCrypto::RandomBase64Url(Case.Bytes));
			ASSERT_EQ(static_cast<int32>(Text.size()), Case.Characters) << Text;
			ASSERT_EQ(Text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos) << Text;
			Seen.insert(Text);
		}
		// One byte has only 256 values; longer draws must all differ.
		if (Case.Bytes >= 16)
		{
			EXPECT_EQ(Seen.size(), 200u);
		}
		else
		{
			EXPECT_GT(Seen.size(), 1u);
		}
	}
}

TEST(KolvexCrypto, Sha256OfBytesMatchesKnownDigests)
{
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256Hex(TArray<uint8>())), EmptySha256);
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256Hex(Bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256Hex(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Files hashed in blocks give the digest of their whole contents: across block edges and in the last, short block.
TEST(KolvexCrypto, Sha256FileEqualsTheDigestOfTheWholeContents)
{
	const KolvexTestUtil::FTempFolder Folder("kolvex-crypto");
	std::mt19937 Generator(7636);
	const int32 Sizes[] = { 1, 1024 * 1024 - 1, 1024 * 1024, 2 * 1024 * 1024 + 12345 };
	for (const int32 Size : Sizes)
	{
		SCOPED_TRACE(Size);
		TArray<uint8> Contents;
		Contents.SetNumUninitialized(Size);
		for (uint8& Byte : Contents)
		{
			Byte = static_cast<uint8>(Generator());
		}
		const FString Path = Folder.WriteBytes(FString(("file-" + std::to_string(Size) + ".bin").c_str()), Contents);
		const FString Digest = KolvexCrypto::Sha256File(Path);
		EXPECT_EQ(Digest.Len(), 64);
		EXPECT_EQ(ToStd(Digest), ToStd(KolvexCrypto::Sha256Hex(Contents)));
	}

	EXPECT_EQ(ToStd(KolvexCrypto::Sha256File(Folder.WriteBytes(TEXT("empty.bin"), TArray<uint8>()))), EmptySha256);
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256File(Folder.Path("missing.bin"))), "");
	EXPECT_EQ(ToStd(KolvexCrypto::Sha256File(Folder.Path(""))), "");
}

// The incremental hash in pieces, from a file prefix, and in a copy taken midway all give the one-shot digest.
TEST(KolvexCrypto, IncrementalSha256MatchesTheOneShotDigest)
{
	const KolvexTestUtil::FTempFolder Folder("kolvex-crypto-pieces");
	std::mt19937 Generator(2103);
	TArray<uint8> Contents;
	Contents.SetNumUninitialized(3 * 1024 * 1024 + 77);
	for (uint8& Byte : Contents)
	{
		Byte = static_cast<uint8>(Generator());
	}
	const int32 Half = 1024 * 1024 + 3;
	const TArray<uint8> Head(Contents.GetData(), Half);
	const FString Path = Folder.WriteBytes(TEXT("file.bin"), Contents);

	FKolvexSha256 Pieces;
	ASSERT_TRUE(Pieces.Update(Contents.GetData(), 10));
	ASSERT_TRUE(Pieces.Update(Contents.GetData() + 10, Half - 10));
	FKolvexSha256 Copy(Pieces);
	ASSERT_TRUE(Pieces.Update(Contents.GetData() + Half, Contents.Num() - Half));
	EXPECT_EQ(Pieces.GetLength(), Contents.Num());
	EXPECT_EQ(ToStd(Pieces.Finish()), ToStd(KolvexCrypto::Sha256Hex(Contents)));
	EXPECT_EQ(Copy.GetLength(), Half);
	EXPECT_EQ(ToStd(Copy.Finish()), ToStd(KolvexCrypto::Sha256Hex(Head))) << "the copy goes on on its own";

	FKolvexSha256 Prefix;
	ASSERT_TRUE(Prefix.UpdateFromFile(Path, Half));
	FKolvexSha256 PrefixCopy(Prefix);
	EXPECT_EQ(ToStd(Prefix.Finish()), ToStd(KolvexCrypto::Sha256Hex(Head)));
	ASSERT_TRUE(PrefixCopy.Update(Contents.GetData() + Half, Contents.Num() - Half));
	EXPECT_EQ(ToStd(PrefixCopy.Finish()), ToStd(KolvexCrypto::Sha256Hex(Contents)));

	// A file shorter than asked, a missing file and a finished hash fail, and stay failed.
	struct FCase
	{
		const char* Name;
		FString Path;
		int64 Length;
	};
	for (const FCase& Case : { FCase{"shorter file", Path, Contents.Num() + 1}, FCase{"missing file", Folder.Path("missing.bin"), -1} })
	{
		FKolvexSha256 Hash;
		EXPECT_FALSE(Hash.UpdateFromFile(Case.Path, Case.Length)) << Case.Name;
		EXPECT_TRUE(Hash.HasFailed()) << Case.Name;
		EXPECT_FALSE(Hash.Update(Contents.GetData(), 1)) << Case.Name;
		EXPECT_EQ(ToStd(Hash.Finish()), "") << Case.Name;
	}
	FKolvexSha256 Finished;
	EXPECT_EQ(ToStd(Finished.Finish()), EmptySha256);
	EXPECT_FALSE(Finished.Update(Contents.GetData(), 1));
	EXPECT_EQ(ToStd(Finished.Finish()), "");
}

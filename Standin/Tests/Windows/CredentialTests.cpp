#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "Standin/StandinCredentials.h"
#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include <wincred.h>
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
	class FCredentialTest : public testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			StandinCredentials::Reset();
		}

		virtual void TearDown() override
		{
			StandinCredentials::Reset();
		}

		static BOOL Write(const TCHAR* Target, const std::vector<uint8>& Blob, DWORD Persist = CRED_PERSIST_LOCAL_MACHINE)
		{
			CREDENTIALW Credential = {};
			Credential.Type = CRED_TYPE_GENERIC;
			Credential.TargetName = const_cast<LPWSTR>(Target);
			Credential.CredentialBlobSize = static_cast<DWORD>(Blob.size());
			Credential.CredentialBlob = Blob.empty() ? nullptr : const_cast<LPBYTE>(Blob.data());
			Credential.Persist = Persist;
			Credential.UserName = const_cast<LPWSTR>(TEXT("user"));
			return CredWriteW(&Credential, 0);
		}

		/** The stored blob, or false with the last error left as CredReadW set it. */
		static bool Read(const TCHAR* Target, std::vector<uint8>& OutBlob)
		{
			PCREDENTIALW Credential = nullptr;
			if (!CredReadW(Target, CRED_TYPE_GENERIC, 0, &Credential))
			{
				return false;
			}
			OutBlob.assign(Credential->CredentialBlob, Credential->CredentialBlob + Credential->CredentialBlobSize);
			EXPECT_EQ(Credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
			EXPECT_EQ(Credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
			EXPECT_EQ(FString(Credential->UserName), FString(TEXT("user")));
			EXPECT_NE(Credential->LastWritten.dwHighDateTime, 0u);
			CredFree(Credential);
			return true;
		}
	};
}

// Missing, written, replaced, read under another spelling, deleted: the Windows rules for generic credentials.
TEST_F(FCredentialTest, WriteReadReplaceDelete)
{
	std::vector<uint8> Blob;
	SetLastError(0);
	EXPECT_FALSE(Read(TEXT("Kolvex/brinmar.example"), Blob));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
	EXPECT_EQ(FPlatformMisc::GetLastError(), 1168u);

	// Bytes are kept exactly as given, a trailing zero byte included.
	const std::vector<uint8> First = { 't', 'o', 'k', 0xE4, 0xB8, 0xAD, 0 };
	ASSERT_TRUE(Write(TEXT("Kolvex/brinmar.example"), First));
	ASSERT_TRUE(Read(TEXT("KOLVEX/Brinmar.Example"), Blob));
	EXPECT_EQ(Blob, First);

	const std::vector<uint8> Second = { 'n', 'e', 'w' };
	ASSERT_TRUE(Write(TEXT("kolvex/BRINMAR.example"), Second));
	EXPECT_EQ(StandinCredentials::Num(), 1);
	ASSERT_TRUE(Read(TEXT("Kolvex/brinmar.example"), Blob));
	EXPECT_EQ(Blob, Second);

	// An empty blob is stored and reads back empty.
	ASSERT_TRUE(Write(TEXT("Kolvex/other.example"), {}));
	ASSERT_TRUE(Read(TEXT("Kolvex/other.example"), Blob));
	EXPECT_TRUE(Blob.empty());
	EXPECT_EQ(StandinCredentials::Num(), 2);

	EXPECT_TRUE(CredDeleteW(TEXT("KOLVEX/brinmar.example"), CRED_TYPE_GENERIC, 0));
	EXPECT_FALSE(Read(TEXT("Kolvex/brinmar.example"), Blob));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
	EXPECT_FALSE(CredDeleteW(TEXT("Kolvex/brinmar.example"), CRED_TYPE_GENERIC, 0));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
	EXPECT_EQ(StandinCredentials::Num(), 1);
	CredFree(nullptr);
}

// Records the store refuses, each with its error code; the limit itself is accepted.
TEST_F(FCredentialTest, RefusedRecords)
{
	const std::vector<uint8> Limit(CRED_MAX_CREDENTIAL_BLOB_SIZE, 0x5A);
	const std::vector<uint8> Oversize(CRED_MAX_CREDENTIAL_BLOB_SIZE + 1, 0x5A);
	EXPECT_EQ(CRED_MAX_CREDENTIAL_BLOB_SIZE, 2560);
	EXPECT_TRUE(Write(TEXT("Kolvex/limit"), Limit));

	struct FCase
	{
		const char* What;
		DWORD Type;
		const TCHAR* Target;
		const std::vector<uint8>* Blob;
		DWORD Persist;
		DWORD AttributeCount;
		DWORD RecordFlags;
		DWORD CallFlags;
		DWORD Error;
	};
	const FCase Cases[] =
	{
		{ "oversize blob", CRED_TYPE_GENERIC, TEXT("Kolvex/big"), &Oversize, CRED_PERSIST_LOCAL_MACHINE, 0, 0, 0, ERROR_INVALID_PARAMETER },
		{ "domain type", 2, TEXT("Kolvex/x"), &Limit, CRED_PERSIST_LOCAL_MACHINE, 0, 0, 0, ERROR_NOT_SUPPORTED },
		{ "empty target", CRED_TYPE_GENERIC, TEXT(""), &Limit, CRED_PERSIST_LOCAL_MACHINE, 0, 0, 0, ERROR_INVALID_PARAMETER },
		{ "no target", CRED_TYPE_GENERIC, nullptr, &Limit, CRED_PERSIST_LOCAL_MACHINE, 0, 0, 0, ERROR_INVALID_PARAMETER },
		{ "persist none", CRED_TYPE_GENERIC, TEXT("Kolvex/x"), &Limit, 0, 0, 0, 0, ERROR_INVALID_PARAMETER },
		{ "persist unknown", CRED_TYPE_GENERIC, TEXT("Kolvex/x"), &Limit, 4, 0, 0, 0, ERROR_INVALID_PARAMETER },
		{ "attributes", CRED_TYPE_GENERIC, TEXT("Kolvex/x"), &Limit, CRED_PERSIST_LOCAL_MACHINE, 1, 0, 0, ERROR_INVALID_PARAMETER },
		{ "call flags", CRED_TYPE_GENERIC, TEXT("Kolvex/x"), &Limit, CRED_PERSIST_LOCAL_MACHINE, 0, 0, 1, ERROR_INVALID_FLAGS },
		{ "record flags", CRED_TYPE_GENERIC, TEXT("Kolvex/x"), &Limit, CRED_PERSIST_LOCAL_MACHINE, 0, 8, 0, ERROR_INVALID_FLAGS },
	};
	for (const FCase& Case : Cases)
	{
		CREDENTIALW Credential = {};
		Credential.Type = Case.Type;
		Credential.TargetName = const_cast<LPWSTR>(Case.Target);
		Credential.CredentialBlobSize = static_cast<DWORD>(Case.Blob->size());
		Credential.CredentialBlob = const_cast<LPBYTE>(Case.Blob->data());
		Credential.Persist = Case.Persist;
		Credential.AttributeCount = Case.AttributeCount;
		Credential.Flags = Case.RecordFlags;
		SetLastError(0);
		EXPECT_FALSE(CredWriteW(&Credential, Case.CallFlags)) << Case.What;
		EXPECT_EQ(GetLastError(), Case.Error) << Case.What;
	}

	// A size without bytes, and no record at all.
	CREDENTIALW NoBytes = {};
	NoBytes.Type = CRED_TYPE_GENERIC;
	NoBytes.TargetName = const_cast<LPWSTR>(TEXT("Kolvex/x"));
	NoBytes.CredentialBlobSize = 4;
	NoBytes.Persist = CRED_PERSIST_SESSION;
	EXPECT_FALSE(CredWriteW(&NoBytes, 0));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
	EXPECT_FALSE(CredWriteW(nullptr, 0));
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
	EXPECT_EQ(StandinCredentials::Num(), 1);
}

// The write-error switch plays a logon session without a credential store; switching it off restores writing.
TEST_F(FCredentialTest, WriteErrorSwitch)
{
	StandinCredentials::SetWriteError(ERROR_NO_SUCH_LOGON_SESSION);
	EXPECT_FALSE(Write(TEXT("Kolvex/brinmar.example"), { 1, 2, 3 }));
	EXPECT_EQ(GetLastError(), 1312u);
	EXPECT_EQ(FPlatformMisc::GetLastError(), 1312u);
	EXPECT_EQ(StandinCredentials::Num(), 0);

	StandinCredentials::SetWriteError(0);
	EXPECT_TRUE(Write(TEXT("Kolvex/brinmar.example"), { 1, 2, 3 }));
	EXPECT_EQ(StandinCredentials::Num(), 1);
}

// The last error belongs to the thread that failed.
TEST_F(FCredentialTest, LastErrorIsPerThread)
{
	SetLastError(ERROR_NOT_FOUND);
	DWORD OtherThreadError = 99;
	std::thread Other([&OtherThreadError]()
	{
		OtherThreadError = GetLastError();
		SetLastError(ERROR_ACCESS_DENIED);
	});
	Other.join();
	EXPECT_EQ(OtherThreadError, 0u);
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

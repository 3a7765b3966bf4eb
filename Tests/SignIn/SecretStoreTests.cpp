#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "Service/KolvexMemorySecretStore.h"
#include "KolvexScriptedService.h"
#include "Common/KolvexServiceHost.h"
#include "Service/KolvexSystemSecretStore.h"
#include "Standin/StandinCredentials.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include <wincred.h>
#include "Windows/HideWindowsPlatformTypes.h"

#include <gtest/gtest.h>

using namespace KolvexTestUtil;

namespace
{
	/** Each test starts with an empty credential table and no injected write error. */
	class KolvexSystemSecretStore : public testing::Test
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
	};

	/** Writes a credential as another program would, blob bytes as given. */
	void WriteForeignCredential(const FString& Target, const TArray<uint8>& Blob)
	{
		CREDENTIALW Credential = {};
		Credential.Type = CRED_TYPE_GENERIC;
		Credential.TargetName = const_cast<LPWSTR>(*Target);
		Credential.CredentialBlobSize = static_cast<DWORD>(Blob.Num());
		Credential.CredentialBlob = Blob.Num() > 0 ? const_cast<LPBYTE>(Blob.GetData()) : nullptr;
		Credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
		ASSERT_TRUE(CredWriteW(&Credential, 0));
	}

	TArray<uint8> Bytes(const char* Text, int32 Count)
	{
		TArray<uint8> Result;
		Result.Append(reinterpret_cast<const uint8*>(Text), Count);
		return Result;
	}
}

TEST(KolvexMemorySecretStore, KeepsReplacesAndForgetsTheToken)
{
	const TSharedRef<IKolvexSecretStore> Store = MakeShared<FKolvexMemorySecretStore>();
	FString Token;
	EXPECT_FALSE(Store->Load(Token));
	Store->Delete();

	EXPECT_TRUE(Store->Save(TEXT("rt-1")));
	EXPECT_TRUE(Store->Save(TEXT("rt-2")));
	EXPECT_TRUE(Store->Load(Token));
	EXPECT_EQ(ToStd(Token), "rt-2");

	EXPECT_TRUE(Store->Save(TEXT("")));
	EXPECT_FALSE(Store->Load(Token));

	Store->Save(TEXT("rt-3"));
	Store->Delete();
	EXPECT_FALSE(Store->Load(Token));
}

TEST_F(KolvexSystemSecretStore, ALongNonAsciiTokenSurvivesIntoAnotherStoreObject)
{
	const FString Target = TEXT("Kolvex/test-roundtrip");
	const FString Token = FString(TEXT("rt-")) + FString::ChrN(300, TEXT('x')) + TEXT("-令牌");
	ASSERT_EQ(Token.Len(), 306);
	{
		FKolvexSystemSecretStore Writer(Target);
		EXPECT_TRUE(Writer.Save(Token));
	}

	// The credential as written: generic, for this machine, user "Kolvex", UTF-8 bytes without a terminator.
	PCREDENTIALW Credential = nullptr;
	ASSERT_TRUE(CredReadW(*Target, CRED_TYPE_GENERIC, 0, &Credential));
	EXPECT_EQ(Credential->CredentialBlobSize, 310u);
	EXPECT_NE(Credential->CredentialBlob[309], 0);
	EXPECT_EQ(Credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
	EXPECT_EQ(ToStd(FString(Credential->UserName)), "Kolvex");
	EXPECT_EQ(Credential->Comment, nullptr);
	CredFree(Credential);

	FKolvexSystemSecretStore Reader(Target);
	FString Loaded;
	EXPECT_TRUE(Reader.Load(Loaded));
	EXPECT_TRUE(Loaded.Equals(Token, ESearchCase::CaseSensitive));

	FKolvexSystemSecretStore(Target).Delete();
	FString Untouched = TEXT("sentinel");
	EXPECT_FALSE(FKolvexSystemSecretStore(Target).Load(Untouched));
	EXPECT_EQ(ToStd(Untouched), "sentinel");
	EXPECT_EQ(StandinCredentials::Num(), 0);
}

TEST_F(KolvexSystemSecretStore, ReadsBlobsOfOtherWriters)
{
	struct FCase
	{
		const char* Name;
		TArray<uint8> Blob;
		bool bLoaded;
		FString Expected;
	};
	const FCase Cases[] =
	{
		{ "with a terminating zero", Bytes("rt-9\0", 5), true, TEXT("rt-9") },
		{ "two zeros: one is dropped, the text ends at the other", Bytes("rt-9\0\0", 6), true, TEXT("rt-9") },
		{ "text ends at an inner zero", Bytes("ab\0cd", 5), true, TEXT("ab") },
		{ "only a zero", Bytes("\0", 1), false, TEXT("") },
		{ "empty", TArray<uint8>(), false, TEXT("") },
		{ "UTF-8", Bytes("\xE4\xBD\xA0\xE5\xA5\xBD", 6), true, TEXT("你好") },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		WriteForeignCredential(TEXT("Kolvex/foreign"), Case.Blob);
		FString Loaded = TEXT("sentinel");
		EXPECT_EQ(FKolvexSystemSecretStore(TEXT("Kolvex/foreign")).Load(Loaded), Case.bLoaded);
		// A credential that exists replaces the out-string, even when it is empty.
		EXPECT_TRUE(Loaded.Equals(Case.Expected, ESearchCase::CaseSensitive)) << ToStd(Loaded);
	}
}

TEST_F(KolvexSystemSecretStore, AnEmptyTokenIsStoredAsAnEmptyBlobThatLoadsAsNothing)
{
	FKolvexSystemSecretStore Store(TEXT("Kolvex/test-empty"));
	EXPECT_TRUE(Store.Save(TEXT("")));
	EXPECT_EQ(StandinCredentials::Num(), 1);
	FString Loaded = TEXT("sentinel");
	EXPECT_FALSE(Store.Load(Loaded));
	EXPECT_TRUE(Loaded.IsEmpty());
}

TEST_F(KolvexSystemSecretStore, AFailedWriteAnswersFalseAndLeavesTheLastError)
{
	FKolvexSystemSecretStore Store(TEXT("Kolvex/test-fail"));
	ASSERT_TRUE(Store.Save(TEXT("rt-old")));

	StandinCredentials::SetWriteError(1312);
	EXPECT_FALSE(Store.Save(TEXT("rt-new")));
	EXPECT_EQ(FPlatformMisc::GetLastError(), 1312u);
	StandinCredentials::SetWriteError(0);

	// A token beyond the Credential Manager's 2,560 bytes is refused, not cut.
	EXPECT_FALSE(Store.Save(FString::ChrN(2561, TEXT('t'))));
	FString Loaded;
	EXPECT_TRUE(Store.Load(Loaded));
	EXPECT_EQ(ToStd(Loaded), "rt-old");
}

TEST_F(KolvexSystemSecretStore, EachSiteGetsACredentialOfItsOwn)
{
	struct FCase
	{
		const TCHAR* Site;
		const char* Target;
	};
	const FCase Cases[] =
	{
		{ TEXT("https://brinmar.example"), "Kolvex/brinmar.example" },
		{ TEXT("https://BrinMar.Example/"), "Kolvex/brinmar.example" },
		{ TEXT("HTTPS://brinmar.example:443/kolvex/"), "Kolvex/brinmar.example" },
		{ TEXT("https://brinmar.example:8443"), "Kolvex/brinmar.example:8443" },
		{ TEXT("https://other.example"), "Kolvex/other.example" },
		{ TEXT("https://brinmar.example.other.example"), "Kolvex/brinmar.example.other.example" },
		{ TEXT("http://127.0.0.1:23456"), "Kolvex/127.0.0.1:23456" },
		{ TEXT("http://127.0.0.1:80/"), "Kolvex/127.0.0.1" },
		{ TEXT("https://[::1]:8443/x"), "Kolvex/[::1]:8443" },
		{ TEXT("https://brinmar.example?x=1"), "Kolvex/brinmar.example" },
		// Nothing a site could be mistaken for: user information, other schemes, no host, no scheme.
		{ TEXT("https://user@brinmar.example"), "Kolvex/invalid:https://user@brinmar.example" },
		{ TEXT("ftp://brinmar.example"), "Kolvex/invalid:ftp://brinmar.example" },
		{ TEXT("brinmar.example"), "Kolvex/invalid:brinmar.example" },
		{ TEXT("https://"), "Kolvex/invalid:https://" },
		{ TEXT("https://brinmar.example:x"), "Kolvex/invalid:https://brinmar.example:x" },
		{ TEXT(""), "Kolvex/invalid:" },
		// A backslash is refused as the request policy refuses it, though the bridge reads the host before it.
		{ TEXT("https://brinmar.example\\x"), "Kolvex/invalid:https://brinmar.example\\x" },
		// The port follows the last colon outside brackets, and an empty one counts as none: these names stay as they
		// were made, though the request policy refuses every one of these addresses.
		{ TEXT("https://brinmar.example:/x"), "Kolvex/brinmar.example" },
		{ TEXT("https://a:b:443/"), "Kolvex/a:b" },
		{ TEXT("https://[::1]x/"), "Kolvex/[::1]x" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ToStd(FKolvexSystemSecretStore::TargetNameForSite(Case.Site)), Case.Target) << ToStd(Case.Site);
	}

	// The built-in site keeps the plugin's fixed credential.
	EXPECT_EQ(ToStd(FKolvexSystemSecretStore::TargetNameForSite(KolvexServiceHost::GetDefaultSiteBaseUrl())), std::string("Kolvex/") + KOLVEX_SERVICE_HOST);

	// A token stored for the built-in site is not handed to a project that names another one.
	FKolvexSystemSecretStore BuiltIn(FKolvexSystemSecretStore::TargetNameForSite(KolvexServiceHost::GetDefaultSiteBaseUrl()));
	ASSERT_TRUE(BuiltIn.Save(TEXT("rt-builtin")));
	FString Loaded;
	EXPECT_FALSE(FKolvexSystemSecretStore(FKolvexSystemSecretStore::TargetNameForSite(TEXT("https://evil.example"))).Load(Loaded));
	EXPECT_TRUE(FKolvexSystemSecretStore(FKolvexSystemSecretStore::TargetNameForSite(TEXT("https://BRINMAR.example/"))).Load(Loaded));
	EXPECT_EQ(ToStd(Loaded), "rt-builtin");
}

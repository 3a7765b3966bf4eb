// Automation checks of safe extraction and the layout of extracted packages.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "HAL/FileManager.h"
#include "Archive/KolvexArchiveExtractor.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Tests/KolvexTestFixtures.h"

/**
 * A throw-away folder under the project's Saved/KolvexTests for one extraction. Stage is the extraction's
 * destination and is left for the extractor to create, since it refuses a destination that exists. The whole
 * folder goes when the sandbox does, whatever the extraction left.
 */
struct FKolvexExtractorSandbox
{
	FString Root;
	FString Stage;

	FKolvexExtractorSandbox()
		: Root(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("KolvexTests"), FGuid::NewGuid().ToString()))
		, Stage(Root + TEXT("/") + TEXT("stage"))
	{
		IFileManager::Get().MakeDirectory(*Root, true);
	}

	~FKolvexExtractorSandbox()
	{
		IFileManager::Get().DeleteDirectory(*Root, false, true);
	}

	FKolvexExtractorSandbox(const FKolvexExtractorSandbox&) = delete;
	FKolvexExtractorSandbox& operator=(const FKolvexExtractorSandbox&) = delete;
};

namespace KolvexTest
{
	/**
	 * Extracts one hostile fixture into a fresh sandbox and expects the given refusal, no file anywhere in the
	 * sandbox outside the stage, and no stage left behind.
	 */
	static void ExpectRefused(FAutomationTestBase& Check, const FString& Name, const EKolvexExtractError ExpectedError)
	{
		const FKolvexExtractorSandbox Sandbox;
		// 1 MiB declared: the limit is then max(20 MiB, 32 MiB) = 32 MiB.
		const FKolvexExtractResult Result =
			FKolvexArchiveExtractor::Extract({ FixturePath(Name) }, Sandbox.Stage, 1048576);
		Check.TestEqual(FString::Printf(TEXT("%s: refused as expected (%s)"), *Name, *Result.Detail), Result.Error,
			ExpectedError);

		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *Sandbox.Root, TEXT("*"), true, false);
		const FString StagePrefix = Sandbox.Stage + TEXT("/");
		int32 Escaped = 0;
		for (const FString& File : Files)
		{
			if (!File.StartsWith(StagePrefix, ESearchCase::IgnoreCase))
			{
				++Escaped;
			}
		}
		Check.TestEqual(FString::Printf(TEXT("%s: nothing escaped"), *Name), Escaped, 0);
		Check.TestFalse(FString::Printf(TEXT("%s: partial stage removed"), *Name),
			IFileManager::Get().DirectoryExists(*Sandbox.Stage));
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexExtractorSafetyTest, "Kolvex.Archive.Safety",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexExtractorSafetyTest::RunTest(const FString& Parameters)
{
	struct FCase
	{
		const TCHAR* Name;
		EKolvexExtractError Error;
	};
	const FCase Cases[] = {
		{ TEXT("evil-dotdot.zip"), EKolvexExtractError::UnsafePath },
		{ TEXT("evil-absolute.zip"), EKolvexExtractError::UnsafePath },
		{ TEXT("evil-backslash.zip"), EKolvexExtractError::UnsafePath },
		{ TEXT("evil-device.zip"), EKolvexExtractError::UnsafePath },
		{ TEXT("evil-colon.zip"), EKolvexExtractError::UnsafePath },
		{ TEXT("evil-symlink.tgz"), EKolvexExtractError::Link },
		{ TEXT("bomb.zip"), EKolvexExtractError::TooLarge },
		{ TEXT("7z-encrypted.7z"), EKolvexExtractError::Archive },
	};
	for (const FCase& Case : Cases)
	{
		KolvexTest::ExpectRefused(*this, Case.Name, Case.Error);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexExtractorLayoutTest, "Kolvex.Archive.Layout",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexExtractorLayoutTest::RunTest(const FString& Parameters)
{
	// DeclaredSize 0 throughout: the limit then follows from the archive's own size.
	{
		const FKolvexExtractorSandbox Sandbox;
		const FKolvexExtractResult Result =
			FKolvexArchiveExtractor::Extract({ KolvexTest::FixturePath(TEXT("zip.zip")) }, Sandbox.Stage, 0);
		TestEqual(TEXT("zip: ok"), Result.Error, EKolvexExtractError::None);
		TestEqual(TEXT("zip: two files"), Result.FileCount, 2);
		TestTrue(TEXT("zip: content root is the stage"), FPaths::IsSamePath(Result.Root, Sandbox.Stage));
		TestTrue(TEXT("zip: file in place"),
			IFileManager::Get().FileExists(*(Sandbox.Stage + TEXT("/") + TEXT("Content/Props/readme.txt"))));
	}
	{
		const FKolvexExtractorSandbox Sandbox;
		const FKolvexExtractResult Result =
			FKolvexArchiveExtractor::Extract({ KolvexTest::FixturePath(TEXT("wrapped.zip")) }, Sandbox.Stage, 0);
		TestEqual(TEXT("wrapped: ok"), Result.Error, EKolvexExtractError::None);
		TestTrue(TEXT("wrapped: the single top folder is the content root"),
			FPaths::IsSamePath(Result.Root, Sandbox.Stage + TEXT("/") + TEXT("TreePack")));
	}
	{
		const FKolvexExtractorSandbox Sandbox;
		const FKolvexExtractResult Result =
			FKolvexArchiveExtractor::Extract({ KolvexTest::FixturePath(TEXT("nested.zip")) }, Sandbox.Stage, 0);
		TestEqual(FString::Printf(TEXT("nested: ok (%s)"), *Result.Detail), Result.Error, EKolvexExtractError::None);
		TestTrue(TEXT("nested: the inner archive was opened"), Result.FileCount > 0);
		TArray<FString> Inner;
		IFileManager::Get().FindFilesRecursive(Inner, *Sandbox.Stage, TEXT("*.7z"), true, false);
		TestEqual(TEXT("nested: the inner archive itself is gone"), Inner.Num(), 0);
	}
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS

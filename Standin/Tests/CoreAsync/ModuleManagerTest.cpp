#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/FileHelper.h"
#include "Misc/EngineVersion.h"
#include "Misc/ScopeExit.h"
#include "Modules/ModuleManager.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "Standin/StandinEngineVersion.h"
#include "Standin/StandinModules.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
	int32 GStartups = 0;
	int32 GShutdowns = 0;

	class FCountingModule : public IModuleInterface
	{
	public:
		virtual void StartupModule() override
		{
			++GStartups;
		}

		virtual void ShutdownModule() override
		{
			++GShutdowns;
		}
	};

	void ExpectExact(const FString& Actual, const TCHAR* Expected)
	{
		EXPECT_TRUE(Actual.Equals(Expected, ESearchCase::CaseSensitive)) << TCHAR_TO_UTF8(*Actual) << " != " << TCHAR_TO_UTF8(Expected);
	}
}

IMPLEMENT_MODULE(FCountingModule, StandinCountingTestModule)

TEST(ModuleManager, LoadOnceFindIgnoringCaseAndUnload)
{
	FModuleManager& Manager = FModuleManager::Get();
	GStartups = 0;
	GShutdowns = 0;
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("StandinCountingTestModule")));
	EXPECT_EQ(FModuleManager::GetModulePtr<FCountingModule>(TEXT("StandinCountingTestModule")), nullptr);

	IModuleInterface* Loaded = Manager.LoadModule(TEXT("StandinCountingTestModule"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(GStartups, 1);
	EXPECT_EQ(Manager.LoadModule(TEXT("standincountingtestmodule")), Loaded);
	EXPECT_EQ(&FModuleManager::LoadModuleChecked<FCountingModule>(TEXT("STANDINCOUNTINGTESTMODULE")), Loaded);
	EXPECT_EQ(GStartups, 1);
	EXPECT_TRUE(Manager.IsModuleLoaded(TEXT("StandinCountingTestModule")));
	EXPECT_EQ(FModuleManager::GetModulePtr<FCountingModule>(TEXT("standinCountingTestModule")), Loaded);
	EXPECT_EQ(&FModuleManager::GetModuleChecked<FCountingModule>(TEXT("StandinCountingTestModule")), Loaded);

	EXPECT_TRUE(Manager.UnloadModule(TEXT("StandinCountingTestModule")));
	EXPECT_EQ(GShutdowns, 1);
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("StandinCountingTestModule")));
	EXPECT_EQ(FModuleManager::GetModulePtr<FCountingModule>(TEXT("StandinCountingTestModule")), nullptr);
	EXPECT_FALSE(Manager.UnloadModule(TEXT("StandinCountingTestModule")));

	// Loading again makes a new module object and starts it again.
	ASSERT_NE(Manager.LoadModule(TEXT("StandinCountingTestModule")), nullptr);
	EXPECT_EQ(GStartups, 2);
	Manager.UnloadModulesAtShutdown();
	EXPECT_EQ(GShutdowns, 2);
	EXPECT_EQ(Manager.GetModuleCount(), 0);
}

TEST(ModuleManager, ModuleExistsForKnownNamesOnly)
{
	FModuleManager& Manager = FModuleManager::Get();
	EXPECT_TRUE(Manager.ModuleExists(TEXT("Engine")));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("CoreUObject")));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("unrealed")));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("Core")));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("StandinCountingTestModule")));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("StandinCoreAsyncSample")));
	EXPECT_FALSE(Manager.ModuleExists(TEXT("KolvexFakeModule")));
	EXPECT_FALSE(Manager.ModuleExists(TEXT("KolvexNoSuchModule")));
	EXPECT_FALSE(Manager.ModuleExists(TEXT("")));
	EXPECT_EQ(Manager.LoadModule(TEXT("KolvexNoSuchModule")), nullptr);

	StandinModules::AddKnownModuleName(TEXT("StandinExtraKnown"));
	EXPECT_TRUE(Manager.ModuleExists(TEXT("standinextraknown")));
	EXPECT_EQ(Manager.LoadModule(TEXT("StandinExtraKnown")), nullptr);
}

// Names are wildcards over the known modules, as the engine searches its module files: "*" and "?" match any run
// and any one character, ignoring case; a library beside the program counts, a module marked absent does not.
TEST(ModuleManager, ModuleExistsMatchesWildcards)
{
	FModuleManager& Manager = FModuleManager::Get();
	struct FCase
	{
		const TCHAR* Name;
		bool bExists;
	};
	const FCase Cases[] = {
		{TEXT("Core*"), true},
		{TEXT("C?re"), true},
		{TEXT("c?REuobj*"), true},
		{TEXT("*"), true},
		{TEXT("?"), false},
		{TEXT("Nope*"), false},
		{TEXT("Core?"), false},
		{TEXT("StandinCoreAsyncSamp?e"), true},
		{TEXT("StandinCountingTest*"), true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Manager.ModuleExists(Case.Name), Case.bExists) << TCHAR_TO_UTF8(Case.Name);
	}

	StandinModules::SetAbsent(TEXT("StandinCountingTestModule"), true);
	EXPECT_FALSE(Manager.ModuleExists(TEXT("StandinCountingTest*")));
	StandinModules::SetAbsent(TEXT("StandinCountingTestModule"), false);
}

TEST(ModuleManager, AbsentModuleIsUnloadedAndCannotLoadUntilPresentAgain)
{
	FModuleManager& Manager = FModuleManager::Get();
	GShutdowns = 0;
	ASSERT_NE(Manager.LoadModule(TEXT("StandinCountingTestModule")), nullptr);

	StandinModules::SetAbsent(TEXT("standincountingtestmodule"), true);
	EXPECT_EQ(GShutdowns, 1);
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("StandinCountingTestModule")));
	EXPECT_FALSE(Manager.ModuleExists(TEXT("StandinCountingTestModule")));
	EXPECT_EQ(Manager.LoadModule(TEXT("StandinCountingTestModule")), nullptr);

	StandinModules::SetAbsent(TEXT("StandinCountingTestModule"), false);
	EXPECT_NE(Manager.LoadModule(TEXT("StandinCountingTestModule")), nullptr);
	Manager.UnloadModule(TEXT("StandinCountingTestModule"));
}

TEST(ModuleManager, LoadsAModuleLibraryFromTheProgramFolder)
{
	FModuleManager& Manager = FModuleManager::Get();
	IModuleInterface* Sample = Manager.LoadModule(TEXT("StandinCoreAsyncSample"));
	ASSERT_NE(Sample, nullptr);
	// The library's own module class, registered by its static initialisation when it was loaded.
	EXPECT_TRUE(Sample->IsGameModule());
	EXPECT_TRUE(StandinModules::GetRegisteredModuleNames().Contains(TEXT("StandinCoreAsyncSample")));
	EXPECT_TRUE(StandinModules::GetLoadedModuleNames().Contains(TEXT("StandinCoreAsyncSample")));
	EXPECT_TRUE(Manager.UnloadModule(TEXT("StandinCoreAsyncSample")));

	// Its file stays held as Windows holds a loaded module's: it can be moved aside, not written or deleted. The
	// library's own name is never moved (other test processes look for it at the same time): a second name of the
	// same file, a hard link, is what moves, and the hold is on the file whatever its name.
	IFileManager& FileManager = IFileManager::Get();
	const FString Library = FString(FPlatformProcess::BaseDir()) + TEXT("UE4Editor-StandinCoreAsyncSample.so");
	const int64 Size = FileManager.FileSize(*Library);
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("over"), *Library));
	EXPECT_EQ(FileManager.FileSize(*Library), Size);
	const FString Alias = Library + FString::Printf(TEXT(".alias-%d"), int32(getpid()));
	const FString Aside = Alias + TEXT(".aside");
	ASSERT_EQ(link(TCHAR_TO_UTF8(*Library), TCHAR_TO_UTF8(*Alias)), 0);
	ON_SCOPE_EXIT
	{
		unlink(TCHAR_TO_UTF8(*Alias));
		unlink(TCHAR_TO_UTF8(*Aside));
	};
	EXPECT_FALSE(FileManager.Delete(*Alias, true, true, true));
	EXPECT_TRUE(FileManager.Move(*Aside, *Alias, true, true, false, true));
	EXPECT_FALSE(FileManager.Delete(*Aside, true, true, true)) << "the hold follows the file";
	EXPECT_TRUE(FileManager.FileExists(*Aside));
}

TEST(EngineVersion, CurrentTextAndParse)
{
	const FEngineVersion& Current = FEngineVersion::Current();
	EXPECT_EQ(Current.GetMajor(), 4);
	EXPECT_EQ(Current.GetMinor(), 26);
	EXPECT_EQ(Current.GetPatch(), 2);
	EXPECT_EQ(Current.GetChangelist(), 0u);
	ExpectExact(Current.GetBranch(), TEXT("++UE4+Release-4.26"));

	ExpectExact(Current.ToString(EVersionComponent::Major), TEXT("4"));
	ExpectExact(Current.ToString(EVersionComponent::Minor), TEXT("4.26"));
	ExpectExact(Current.ToString(EVersionComponent::Patch), TEXT("4.26.2"));
	ExpectExact(Current.ToString(EVersionComponent::Changelist), TEXT("4.26.2-0"));
	ExpectExact(Current.ToString(), TEXT("4.26.2-0+++UE4+Release-4.26"));

	FEngineVersion Parsed;
	ASSERT_TRUE(FEngineVersion::Parse(Current.ToString(), Parsed));
	EXPECT_EQ(Parsed, Current);
	ASSERT_TRUE(FEngineVersion::Parse(TEXT("5.1.3"), Parsed));
	EXPECT_EQ(Parsed, FEngineVersion(5, 1, 3, 0, FString()));
	ASSERT_TRUE(FEngineVersion::Parse(TEXT("4.27.0-123"), Parsed));
	EXPECT_EQ(Parsed.GetChangelist(), 123u);

	const TCHAR* const Invalid[] = { TEXT(""), TEXT("4"), TEXT("4.26"), TEXT("4.x.1"), TEXT("4.26.2-"), TEXT("4.26.2 "), TEXT("70000.1.1") };
	for (const TCHAR* Text : Invalid)
	{
		FEngineVersion Untouched(1, 2, 3, 4, TEXT("b"));
		EXPECT_FALSE(FEngineVersion::Parse(Text, Untouched)) << TCHAR_TO_UTF8(Text);
		EXPECT_EQ(Untouched, FEngineVersion(1, 2, 3, 4, TEXT("b")));
	}
	EXPECT_TRUE(FEngineVersion().IsEmpty());
}

TEST(EngineVersion, ArchiveForm)
{
	FEngineVersion Written = FEngineVersion::Current();
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	Writer << Written;
	// Three uint16, a uint32, then the branch as an 8-bit string with its length and terminator.
	ASSERT_EQ(Bytes.Num(), 2 + 2 + 2 + 4 + 4 + 19);
	EXPECT_EQ(Bytes[0], 4);
	EXPECT_EQ(Bytes[2], 26);
	EXPECT_EQ(Bytes[4], 2);
	EXPECT_EQ(Bytes[10], 19);

	FEngineVersion Read;
	FMemoryReader Reader(Bytes);
	Reader << Read;
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(Read, Written);
}

TEST(EngineVersion, TestsCanReplaceTheCurrentVersion)
{
	StandinEngineVersion::SetCurrent(FEngineVersion(0, 9, 0, 0, FString()));
	EXPECT_EQ(FEngineVersion::Current().GetMajor(), 0);
	StandinEngineVersion::ResetCurrent();
	ExpectExact(FEngineVersion::Current().ToString(EVersionComponent::Patch), TEXT("4.26.2"));
}

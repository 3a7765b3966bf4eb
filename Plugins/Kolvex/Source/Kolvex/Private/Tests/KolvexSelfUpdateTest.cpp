// Automation checks of self-update: applying, refusing, held files and picking the release.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"

#if WITH_DEV_AUTOMATION_TESTS

#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Maintenance/KolvexSelfUpdate.h"
#include "Common/KolvexServiceHost.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeExit.h"
#include "Platform/KolvexCrypto.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Tests/KolvexTestFixtures.h"
#include "Windows/WindowsHWrapper.h"

/**
 * A throw-away copy of an installed plugin at version 1.0.0 under the project's Saved/KolvexTests: the descriptor,
 * the editor modules for Win64 and Mac, an old source file and a build leftover. WorkDir is where Apply makes its run
 * folders; it is not created here. Everything goes with Root when the sandbox does.
 */
struct FKolvexSelfUpdateSandbox
{
	FString Root;
	FString PluginDir;
	FString WorkDir;

	FKolvexSelfUpdateSandbox()
		: Root(FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir() / TEXT("KolvexTests") / FGuid::NewGuid().ToString(EGuidFormats::Short)))
		, PluginDir(Root / TEXT("Plugins/Kolvex"))
		, WorkDir(Root / TEXT("Work"))
	{
		FFileHelper::SaveStringToFile(TEXT("{\"VersionName\": \"1.0.0\", \"EngineVersion\": \"5.8.0\"}"), *(PluginDir / TEXT("Kolvex.uplugin")));
		FFileHelper::SaveStringToFile(TEXT("old win64 module\n"), *(PluginDir / TEXT("Binaries/Win64/UnrealEditor-Kolvex.dll")));
		FFileHelper::SaveStringToFile(TEXT("old mac module\n"), *(PluginDir / TEXT("Binaries/Mac/libUnrealEditor-Kolvex.dylib")));
		FFileHelper::SaveStringToFile(TEXT("// the old release shipped its source\n"), *(PluginDir / TEXT("Source/Kolvex/Private/Secret.cpp")));
		FFileHelper::SaveStringToFile(TEXT("leftover\n"), *(PluginDir / TEXT("Intermediate/Build/leftover.obj")));
	}

	~FKolvexSelfUpdateSandbox()
	{
		IFileManager::Get().DeleteDirectory(*Root, false, true);
	}

	FKolvexSelfUpdateSandbox(const FKolvexSelfUpdateSandbox&) = delete;
	FKolvexSelfUpdateSandbox& operator=(const FKolvexSelfUpdateSandbox&) = delete;

	/** The text of a file of the installed plugin; empty when it is missing. */
	FString ReadPluginFile(const FString& Relative) const
	{
		FString Text;
		FFileHelper::LoadFileToString(Text, *(PluginDir / Relative));
		return Text;
	}
};

namespace KolvexTest
{
	/** Release 1.1.0 as the service would announce it, with the checksum of the release fixture as it is now. */
	FKolvexRelease MakeReleaseFixture()
	{
		FKolvexRelease Release;
		Release.Version = TEXT("1.1.0");
		Release.Url = FString(TEXT("https://")) + KolvexServiceHost::GetHost() + TEXT("/wp-content/uploads/kolvex/1.1.0/Kolvex-1.1.0-UE5.8-Win64.zip");
		Release.Sha256 = KolvexCrypto::Sha256File(FixturePath(TEXT("plugin-update-1.1.0.zip")));
		return Release;
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexSelfUpdateApplyTest, "Kolvex.Update.Apply",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexSelfUpdateApplyTest::RunTest(const FString& Parameters)
{
	for (const TCHAR* Platform : { TEXT("Win64"), TEXT("Mac") })
	{
		const FKolvexSelfUpdateSandbox Sandbox;
		const FKolvexSelfUpdateResult Result = KolvexSelfUpdate::Apply(KolvexTest::FixturePath(TEXT("plugin-update-1.1.0.zip")),
			KolvexTest::MakeReleaseFixture(), TEXT("5.8"), Platform, Sandbox.PluginDir, Sandbox.WorkDir);
		TestTrue(FString::Printf(TEXT("updated: %s %s"), Platform, *Result.Error), Result.Error.IsEmpty());
		TestTrue(TEXT("the new descriptor"), Sandbox.ReadPluginFile(TEXT("Kolvex.uplugin")).Contains(TEXT("\"1.1.0\""), ESearchCase::IgnoreCase));
		TestEqual(TEXT("the new Win64 module"), Sandbox.ReadPluginFile(TEXT("Binaries/Win64/UnrealEditor-Kolvex.dll")), FString(TEXT("new win64 module\n")));
		TestEqual(TEXT("the new Mac module"), Sandbox.ReadPluginFile(TEXT("Binaries/Mac/libUnrealEditor-Kolvex.dylib")), FString(TEXT("new mac module\n")));
		TestTrue(TEXT("the precompiled stub"), IFileManager::Get().FileExists(*(Sandbox.PluginDir / TEXT("Source/Kolvex/Kolvex.Build.cs"))));
		TestFalse(TEXT("the old release's source is gone"), IFileManager::Get().FileExists(*(Sandbox.PluginDir / TEXT("Source/Kolvex/Private/Secret.cpp"))));
		TestFalse(TEXT("build leftovers are gone"), IFileManager::Get().FileExists(*(Sandbox.PluginDir / TEXT("Intermediate/Build/leftover.obj"))));
		TestTrue(TEXT("the old descriptor was backed up"), IFileManager::Get().FileExists(*(Result.BackupDir / TEXT("Kolvex.uplugin"))));
		IFileManager::Get().DeleteDirectory(*Sandbox.Root, false, true);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexSelfUpdateRefuseTest, "Kolvex.Update.Refuse",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexSelfUpdateRefuseTest::RunTest(const FString& Parameters)
{
	struct FCase
	{
		const TCHAR* Description;
		const TCHAR* Archive;
		FKolvexRelease Release;
		const TCHAR* Engine;
		const TCHAR* Error;
	};
	FKolvexRelease Damaged = KolvexTest::MakeReleaseFixture();
	Damaged.Sha256 = FString::ChrN(64, TEXT('0'));
	FKolvexRelease OtherVersion = KolvexTest::MakeReleaseFixture();
	OtherVersion.Version = TEXT("1.2.0");
	FKolvexRelease NotAPlugin = KolvexTest::MakeReleaseFixture();
	NotAPlugin.Sha256 = KolvexCrypto::Sha256File(KolvexTest::FixturePath(TEXT("plugin-update-not-a-plugin.zip")));
	const FCase Cases[] = {
		{ TEXT("a damaged or swapped file"), TEXT("plugin-update-1.1.0.zip"), Damaged, TEXT("5.8"), TEXT("update_corrupt") },
		{ TEXT("another version than announced"), TEXT("plugin-update-1.1.0.zip"), OtherVersion, TEXT("5.8"), TEXT("update_mismatch") },
		{ TEXT("built for another engine"), TEXT("plugin-update-1.1.0.zip"), KolvexTest::MakeReleaseFixture(), TEXT("5.3"), TEXT("update_mismatch") },
		{ TEXT("not a plugin"), TEXT("plugin-update-not-a-plugin.zip"), NotAPlugin, TEXT("5.8"), TEXT("update_mismatch") },
	};
	for (const FCase& Case : Cases)
	{
		const FKolvexSelfUpdateSandbox Sandbox;
		const FKolvexSelfUpdateResult Result = KolvexSelfUpdate::Apply(KolvexTest::FixturePath(Case.Archive), Case.Release,
			Case.Engine, TEXT("Win64"), Sandbox.PluginDir, Sandbox.WorkDir);
		TestEqual(Case.Description, Result.Error, FString(Case.Error));
		const bool bUntouched = Sandbox.ReadPluginFile(TEXT("Kolvex.uplugin")).Contains(TEXT("\"1.0.0\""), ESearchCase::IgnoreCase)
			&& IFileManager::Get().FileExists(*(Sandbox.PluginDir / TEXT("Source/Kolvex/Private/Secret.cpp")));
		TestTrue(FString(Case.Description) + TEXT(": the installed plugin is untouched"), bUntouched);
		IFileManager::Get().DeleteDirectory(*Sandbox.Root, false, true);
	}

	const FKolvexSelfUpdateSandbox Sandbox;
	const FKolvexSelfUpdateResult Result = KolvexSelfUpdate::Apply(KolvexTest::FixturePath(TEXT("plugin-update-1.1.0.zip")),
		KolvexTest::MakeReleaseFixture(), TEXT("5.8"), TEXT("Win64"), Sandbox.Root / TEXT("NoSuchFolder/Kolvex"), Sandbox.WorkDir);
	TestEqual(TEXT("a plugin folder that cannot be written"), Result.Error, FString(TEXT("update_not_writable")));
	IFileManager::Get().DeleteDirectory(*Sandbox.Root, false, true);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexSelfUpdateHeldFileTest, "Kolvex.Update.HeldFile",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexSelfUpdateHeldFileTest::RunTest(const FString& Parameters)
{
	const FKolvexSelfUpdateSandbox Sandbox;
	const FString ModulePath = Sandbox.PluginDir / TEXT("Binaries/Win64/UnrealEditor-Kolvex.dll");
	// How the editor holds a loaded module: it may be renamed or deleted, never overwritten.
	HANDLE Handle = CreateFileW(*ModulePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
		FILE_ATTRIBUTE_NORMAL, nullptr);
	ON_SCOPE_EXIT
	{
		if (Handle != INVALID_HANDLE_VALUE)
		{
			CloseHandle(Handle);
		}
	};
	TestTrue(TEXT("the module file is held"), Handle != INVALID_HANDLE_VALUE);

	const FKolvexSelfUpdateResult Result = KolvexSelfUpdate::Apply(KolvexTest::FixturePath(TEXT("plugin-update-1.1.0.zip")),
		KolvexTest::MakeReleaseFixture(), TEXT("5.8"), TEXT("Win64"), Sandbox.PluginDir, Sandbox.WorkDir);
	TestTrue(TEXT("updated while held: ") + Result.Error, Result.Error.IsEmpty());
	TestEqual(TEXT("the new module is in place"), Sandbox.ReadPluginFile(TEXT("Binaries/Win64/UnrealEditor-Kolvex.dll")), FString(TEXT("new win64 module\n")));

	// The editor exits, and the next start cleans up.
	if (Handle != INVALID_HANDLE_VALUE)
	{
		CloseHandle(Handle);
		Handle = INVALID_HANDLE_VALUE;
	}
	KolvexSelfUpdate::RemoveLeftovers(Sandbox.PluginDir);
	TArray<FString> Leftovers;
	IFileManager::Get().FindFilesRecursive(Leftovers, *Sandbox.PluginDir, TEXT("*.kolvex-old"), true, false, true);
	TestEqual(TEXT("nothing set aside is left after the next start"), Leftovers.Num(), 0);
	IFileManager::Get().DeleteDirectory(*Sandbox.Root, false, true);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FKolvexSelfUpdatePickTest, "Kolvex.Update.PickRelease",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FKolvexSelfUpdatePickTest::RunTest(const FString& Parameters)
{
	const FString Checksum = FString::ChrN(64, TEXT('a'));
	const FString Host = KolvexServiceHost::GetHost();
	const FString Answer = FString::Printf(TEXT("{\"latest\":\"1.1.0\",\"files\":["
												"{\"engine\":\"5.7\",\"platform\":\"Win64\",\"url\":\"https://%s/a.zip\",\"sha256\":\"%s\"},"
												"{\"engine\":\"5.8\",\"url\":\"https://%s/b.zip\",\"sha256\":\"%s\"},"
												"{\"engine\":\"5.8\",\"platform\":\"Mac\",\"url\":\"http://%s/c.zip\",\"sha256\":\"%s\"},"
												"{\"engine\":\"5.6\",\"platform\":\"Win64\",\"url\":\"https://%s/d.zip\"}]}"),
		*Host, *Checksum, *Host, *Checksum, *Host, *Checksum, *Host);
	TSharedPtr<FJsonObject> Reply;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Answer), Reply);

	FKolvexRelease Release;
	TestTrue(TEXT("this engine's Win64 file (platform defaults to Win64)"), KolvexSelfUpdate::PickRelease(Reply, TEXT("5.8"), TEXT("Win64"), Release));
	TestEqual(TEXT("its url"), Release.Url, FString::Printf(TEXT("https://%s/b.zip"), *Host));
	TestEqual(TEXT("the announced version"), Release.Version, FString(TEXT("1.1.0")));
	TestFalse(TEXT("not over plain http"), KolvexSelfUpdate::PickRelease(Reply, TEXT("5.8"), TEXT("Mac"), Release));
	TestFalse(TEXT("not without a checksum"), KolvexSelfUpdate::PickRelease(Reply, TEXT("5.6"), TEXT("Win64"), Release));
	TestFalse(TEXT("not for an engine with no file"), KolvexSelfUpdate::PickRelease(Reply, TEXT("5.3"), TEXT("Win64"), Release));
	return true;
}

#endif // WITH_DEV_AUTOMATION_TESTS

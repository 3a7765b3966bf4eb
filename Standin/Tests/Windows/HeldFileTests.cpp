#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/FileHelper.h"
#include "Misc/ScopeExit.h"
#include "Windows/WindowsHWrapper.h"
#include "WindowsFileTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace
{
	/** A folder with one file, "held.dll", that the tests hold open through CreateFileW. */
	class FHeldFileTest : public FWindowsFileTest
	{
	public:
		virtual void SetUp() override
		{
			FWindowsFileTest::SetUp();
			WriteFile("held.dll", "old");
			WriteFile("other.dll", "new");
		}

		HANDLE Hold(const char* Relative, DWORD Access, DWORD Share) const
		{
			return CreateFileW(*PathOf(Relative), Access, Share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		}
	};
}

// Every way the file layer reads, writes, replaces or removes a file, against every sharing a holder may grant. A held
// file is never removed, whatever the sharing: delete sharing lets it be renamed, no more.
TEST_F(FHeldFileTest, FileLayerHonoursShareModes)
{
	// No share mode grants this, so the operation is refused while any handle is open.
	constexpr DWORD NeverWhileHeld = 0x100;
	struct FOperation
	{
		const char* Name;
		/** The sharing the operation needs of every holder. */
		DWORD Needs;
		std::function<bool(FHeldFileTest&)> Run;
	};
	IFileManager& FileManager = IFileManager::Get();
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	const FOperation Operations[] =
	{
		{ "LoadFileToString", FILE_SHARE_READ, [](FHeldFileTest& Test) { FString Text; return FFileHelper::LoadFileToString(Text, *Test.PathOf("held.dll")); } },
		{ "OpenRead", FILE_SHARE_READ, [&PlatformFile](FHeldFileTest& Test) { TUniquePtr<IFileHandle> Handle(PlatformFile.OpenRead(*Test.PathOf("held.dll"))); return Handle.IsValid(); } },
		{ "copy from", FILE_SHARE_READ, [&FileManager](FHeldFileTest& Test) { return FileManager.Copy(*Test.PathOf("copy.dll"), *Test.PathOf("held.dll")) == COPY_OK; } },
		// The engine's writers (and so its copies, which write through them) share nothing, so they cannot open a file
		// that any handle holds, whatever it shares; one that shares reading also reads.
		{ "SaveStringToFile", NeverWhileHeld, [](FHeldFileTest& Test) { return FFileHelper::SaveStringToFile(TEXT("new"), *Test.PathOf("held.dll")); } },
		{ "append writer", NeverWhileHeld, [&FileManager](FHeldFileTest& Test) { TUniquePtr<FArchive> Writer(FileManager.CreateFileWriter(*Test.PathOf("held.dll"), FILEWRITE_Append)); return Writer.IsValid(); } },
		{ "OpenWrite", NeverWhileHeld, [&PlatformFile](FHeldFileTest& Test) { TUniquePtr<IFileHandle> Handle(PlatformFile.OpenWrite(*Test.PathOf("held.dll"))); return Handle.IsValid(); } },
		{ "writer sharing reads", FILE_SHARE_READ | FILE_SHARE_WRITE, [&FileManager](FHeldFileTest& Test) { TUniquePtr<FArchive> Writer(FileManager.CreateFileWriter(*Test.PathOf("held.dll"), FILEWRITE_Append | FILEWRITE_AllowRead)); return Writer.IsValid(); } },
		{ "copy onto", NeverWhileHeld, [&FileManager](FHeldFileTest& Test) { return FileManager.Copy(*Test.PathOf("held.dll"), *Test.PathOf("other.dll")) == COPY_OK; } },
		{ "CopyFile onto", NeverWhileHeld, [&PlatformFile](FHeldFileTest& Test) { return PlatformFile.CopyFile(*Test.PathOf("held.dll"), *Test.PathOf("other.dll")); } },
		{ "Delete", NeverWhileHeld, [&FileManager](FHeldFileTest& Test) { return FileManager.Delete(*Test.PathOf("held.dll"), true, true, true); } },
		{ "DeleteFile", NeverWhileHeld, [&PlatformFile](FHeldFileTest& Test) { return PlatformFile.DeleteFile(*Test.PathOf("held.dll")); } },
		{ "move away", FILE_SHARE_DELETE, [&FileManager](FHeldFileTest& Test) { return FileManager.Move(*Test.PathOf("aside.dll"), *Test.PathOf("held.dll"), true, true, false, true); } },
		{ "MoveFile away", FILE_SHARE_DELETE, [&PlatformFile](FHeldFileTest& Test) { return PlatformFile.MoveFile(*Test.PathOf("aside.dll"), *Test.PathOf("held.dll")); } },
		{ "move onto", NeverWhileHeld, [&FileManager](FHeldFileTest& Test) { return FileManager.Move(*Test.PathOf("held.dll"), *Test.PathOf("other.dll"), true, true, false, true); } },
		{ "delete its folder", NeverWhileHeld, [&FileManager](FHeldFileTest& Test) { return FileManager.DeleteDirectory(*Test.PathOf("Folder"), false, true); } },
	};
	const DWORD Shares[] = { 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE };

	for (const FOperation& Operation : Operations)
	{
		for (const DWORD Share : Shares)
		{
			// A fresh folder for every pair: the operations change the files.
			TearDown();
			SetUp();
			const bool bInFolder = std::string(Operation.Name) == "delete its folder";
			if (bInFolder)
			{
				WriteFile("Folder/Sub/held.dll", "old");
			}
			const HANDLE Handle = Hold(bInFolder ? "Folder/Sub/held.dll" : "held.dll", GENERIC_READ, Share);
			ASSERT_NE(Handle, INVALID_HANDLE_VALUE);
			const bool bExpected = (Share & Operation.Needs) == Operation.Needs;
			EXPECT_EQ(Operation.Run(*this), bExpected) << Operation.Name << " under share mode " << Share;
			if (!bExpected)
			{
				// A refused operation leaves the held file as it was.
				EXPECT_EQ(ReadFile(bInFolder ? "Folder/Sub/held.dll" : "held.dll"), "old") << Operation.Name << " under share mode " << Share;
			}
			EXPECT_TRUE(CloseHandle(Handle));
			// Once the handle is closed nothing is refused any more.
			if (!bExpected)
			{
				EXPECT_TRUE(Operation.Run(*this)) << Operation.Name << " after the handle was closed";
			}
		}
	}
}

// A held module moved aside keeps its hold, and its old path takes a new file; the file set aside can be deleted only
// once the handle is closed.
TEST_F(FHeldFileTest, RenameCarriesTheHoldAndFreesThePath)
{
	IFileManager& FileManager = IFileManager::Get();
	const HANDLE Handle = Hold("held.dll", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
	ASSERT_NE(Handle, INVALID_HANDLE_VALUE);
	ON_SCOPE_EXIT
	{
		CloseHandle(Handle);
	};

	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("in place"), *PathOf("held.dll")));
	ASSERT_TRUE(FileManager.Move(*PathOf("held.dll.old"), *PathOf("held.dll"), true, true, false, true));
	EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), *PathOf("held.dll")));
	EXPECT_EQ(ReadFile("held.dll"), "new");
	// The hold went with the file: the aside name still cannot be written, and CreateFileW on it still conflicts.
	EXPECT_FALSE(FFileHelper::SaveStringToFile(TEXT("over"), *PathOf("held.dll.old")));
	EXPECT_EQ(Hold("held.dll.old", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), INVALID_HANDLE_VALUE);
	EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

	EXPECT_FALSE(FileManager.Delete(*PathOf("held.dll.old"), true, true, true));
	EXPECT_EQ(ReadFile("held.dll.old"), "old");
	EXPECT_TRUE(CloseHandle(Handle));
	EXPECT_TRUE(FileManager.Delete(*PathOf("held.dll.old"), true, true, true));
	EXPECT_FALSE(FileManager.FileExists(*PathOf("held.dll.old")));
	EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("again"), *PathOf("held.dll.old")));
}

// The engine's own handles hold their file as its Windows layer opens it: OpenRead shares reading (and writing when
// asked) but never deletion, OpenWrite shares nothing (or reading when asked). Each row is a handle held on the file,
// each letter whether one operation on the file succeeds meanwhile (Y) or is refused (N), in the order of Operations.
TEST_F(FHeldFileTest, EngineHandlesHoldWhatTheEngineHolds)
{
	IFileManager& FileManager = IFileManager::Get();
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	struct FOperation
	{
		const char* Name;
		std::function<bool(FHeldFileTest&)> Run;
	};
	const auto Opens = [](IFileHandle* Handle) { return TUniquePtr<IFileHandle>(Handle).IsValid(); };
	const auto OpensWithCreateFile = [](FHeldFileTest& Test, DWORD Access)
	{
		const HANDLE Handle = Test.Hold("held.dll", Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
		return Handle != INVALID_HANDLE_VALUE && CloseHandle(Handle) != 0;
	};
	const FOperation Operations[] =
	{
		{ "OpenRead", [&](FHeldFileTest& Test) { return Opens(PlatformFile.OpenRead(*Test.PathOf("held.dll"))); } },
		{ "OpenRead sharing writes", [&](FHeldFileTest& Test) { return Opens(PlatformFile.OpenRead(*Test.PathOf("held.dll"), true)); } },
		{ "OpenWrite", [&](FHeldFileTest& Test) { return Opens(PlatformFile.OpenWrite(*Test.PathOf("held.dll"))); } },
		{ "OpenWrite sharing reads", [&](FHeldFileTest& Test) { return Opens(PlatformFile.OpenWrite(*Test.PathOf("held.dll"), true, true)); } },
		{ "CreateFileW reading, sharing all", [&](FHeldFileTest& Test) { return OpensWithCreateFile(Test, GENERIC_READ); } },
		{ "CreateFileW writing, sharing all", [&](FHeldFileTest& Test) { return OpensWithCreateFile(Test, GENERIC_WRITE); } },
		{ "Delete", [&](FHeldFileTest& Test) { return FileManager.Delete(*Test.PathOf("held.dll"), true, true, true); } },
		{ "MoveFileExW onto it", [](FHeldFileTest& Test) { return MoveFileExW(*Test.PathOf("other.dll"), *Test.PathOf("held.dll"), MOVEFILE_REPLACE_EXISTING) != 0; } },
		{ "MoveFileExW it away", [](FHeldFileTest& Test) { return MoveFileExW(*Test.PathOf("held.dll"), *Test.PathOf("aside.dll"), 0) != 0; } },
	};
	struct FHolder
	{
		const char* Name;
		std::function<TUniquePtr<FArchive>(FHeldFileTest&)> OpenArchive;
		std::function<TUniquePtr<IFileHandle>(FHeldFileTest&)> OpenHandle;
		const char* Outcomes;
	};
	const FHolder Holders[] =
	{
		{ "OpenRead", nullptr, [&](FHeldFileTest& Test) { return TUniquePtr<IFileHandle>(PlatformFile.OpenRead(*Test.PathOf("held.dll"))); }, "YYNNYNNNN" },
		{ "OpenRead sharing writes", nullptr, [&](FHeldFileTest& Test) { return TUniquePtr<IFileHandle>(PlatformFile.OpenRead(*Test.PathOf("held.dll"), true)); }, "YYNYYYNNN" },
		{ "OpenWrite appending", nullptr, [&](FHeldFileTest& Test) { return TUniquePtr<IFileHandle>(PlatformFile.OpenWrite(*Test.PathOf("held.dll"), true)); }, "NNNNNNNNN" },
		{ "OpenWrite sharing reads", nullptr, [&](FHeldFileTest& Test) { return TUniquePtr<IFileHandle>(PlatformFile.OpenWrite(*Test.PathOf("held.dll"), true, true)); }, "NYNNYNNNN" },
		{ "file reader (LoadFileToString's)", [&](FHeldFileTest& Test) { return TUniquePtr<FArchive>(FileManager.CreateFileReader(*Test.PathOf("held.dll"))); }, nullptr, "YYNNYNNNN" },
		{ "file writer appending", [&](FHeldFileTest& Test) { return TUniquePtr<FArchive>(FileManager.CreateFileWriter(*Test.PathOf("held.dll"), FILEWRITE_Append)); }, nullptr, "NNNNNNNNN" },
	};
	constexpr int32 NumOperations = UE_ARRAY_COUNT(Operations);

	for (const FHolder& Holder : Holders)
	{
		ASSERT_EQ(std::string(Holder.Outcomes).size(), size_t(NumOperations)) << Holder.Name;
		for (int32 Index = 0; Index < NumOperations; ++Index)
		{
			const FOperation& Operation = Operations[Index];
			TearDown();
			SetUp();
			TUniquePtr<FArchive> Archive = Holder.OpenArchive ? Holder.OpenArchive(*this) : nullptr;
			TUniquePtr<IFileHandle> Handle = Holder.OpenHandle ? Holder.OpenHandle(*this) : nullptr;
			ASSERT_TRUE(Archive.IsValid() || Handle.IsValid()) << Holder.Name;
			const bool bExpected = Holder.Outcomes[Index] == 'Y';
			EXPECT_EQ(Operation.Run(*this), bExpected) << Operation.Name << " while " << Holder.Name << " is open";
			if (!bExpected)
			{
				EXPECT_EQ(ReadFile("held.dll"), "old") << Operation.Name << " while " << Holder.Name << " is open";
				Archive.Reset();
				Handle.Reset();
				EXPECT_TRUE(Operation.Run(*this)) << Operation.Name << " after " << Holder.Name << " was closed";
			}
		}
	}
}

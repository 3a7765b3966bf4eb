// Self-update: fetching and verifying a release, setting the running plugin aside, putting the new one in place, rolling back.

#include "Maintenance/KolvexSelfUpdate.h"

#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Archive/KolvexArchiveExtractor.h"
#include "Common/KolvexFileCopy.h"
#include "Common/KolvexFileLock.h"
#include "Service/KolvexHttp.h"
#include "Common/KolvexJson.h"
#include "Common/KolvexJsonFile.h"
#include "KolvexLog.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Platform/KolvexCrypto.h"
#include "Platform/KolvexFileLinks.h"
#include "Serialization/Archive.h"

namespace KolvexSelfUpdatePrivate
{
	/** One hour in ticks of 100 ns: the service is asked at most this often without forcing. */
	constexpr int64 CheckIntervalTicks = 36000000000LL;

	/** The marker of a file set aside; anything named with it is a leftover of an earlier update. */
	const TCHAR* const AsideSuffix = TEXT(".kolvex-old");

	/** The number of a version part's leading decimal digits, held at the largest int64 when the run is longer. */
	int64 ReadVersionPart(const FString& Part)
	{
		int64 Value = 0;
		for (const TCHAR Char : Part)
		{
			if (Char < TEXT('0') || Char > TEXT('9'))
			{
				break;
			}
			const int64 Digit = Char - TEXT('0');
			if (Value > (MAX_int64 - Digit) / 10)
			{
				return MAX_int64;
			}
			Value = Value * 10 + Digit;
		}
		return Value;
	}

	/** The string member Name of Object, or the empty text when it is missing. */
	FString ReadStringMember(const FJsonObject& Object, const TCHAR* Name)
	{
		FString Value;
		Object.TryGetStringField(Name, Value);
		return Value;
	}

	/** Whether the two files hold the same bytes, compared in blocks; false when either cannot be read. */
	bool HaveSameBytes(const FString& PathA, const FString& PathB)
	{
		IFileManager& FileManager = IFileManager::Get();
		const TUniquePtr<FArchive> ReaderA(FileManager.CreateFileReader(*PathA));
		const TUniquePtr<FArchive> ReaderB(FileManager.CreateFileReader(*PathB));
		if (!ReaderA.IsValid() || !ReaderB.IsValid() || ReaderA->TotalSize() != ReaderB->TotalSize())
		{
			return false;
		}
		constexpr int64 BlockBytes = 64 * 1024;
		TArray<uint8> BlockA;
		TArray<uint8> BlockB;
		BlockA.SetNumUninitialized(BlockBytes);
		BlockB.SetNumUninitialized(BlockBytes);
		for (int64 Left = ReaderA->TotalSize(); Left > 0;)
		{
			const int64 Count = FMath::Min(Left, BlockBytes);
			ReaderA->Serialize(BlockA.GetData(), Count);
			ReaderB->Serialize(BlockB.GetData(), Count);
			if (ReaderA->IsError() || ReaderB->IsError() || FMemory::Memcmp(BlockA.GetData(), BlockB.GetData(), Count) != 0)
			{
				return false;
			}
			Left -= Count;
		}
		return true;
	}

	/** Copies From over To, read-only targets included, making folders as needed; false unless every byte arrived. */
	bool CopyReplacing(const FString& To, const FString& From)
	{
		return IFileManager::Get().MakeDirectory(*FPaths::GetPath(To), true) && KolvexFileCopy::CopyFile(To, From, true);
	}

	/** Whether Relative is in List, ignoring case. */
	bool ContainsPath(const TArray<FString>& List, const FString& Relative)
	{
		return List.ContainsByPredicate([&Relative](const FString& Entry)
			{
				return Entry.Equals(Relative, ESearchCase::IgnoreCase);
			});
	}

	FKolvexSelfUpdateResult MakeResult(const TCHAR* Error, const FString& BackupDir = FString())
	{
		FKolvexSelfUpdateResult Result;
		Result.Error = Error;
		Result.BackupDir = BackupDir;
		return Result;
	}

	/**
	 * After a failed step past the backup: puts the old files back and names the outcome, "update_failed" when every
	 * old file is back, else "update_rollback_failed" with one error line per file that is not.
	 */
	FKolvexSelfUpdateResult RollBackAfterFailure(const FString& PluginDir, const FString& BackupDir, const TArray<FString>& BackedUp)
	{
		TArray<FString> NotRestored;
		if (KolvexSelfUpdate::Rollback(PluginDir, BackupDir, BackedUp, &NotRestored))
		{
			return MakeResult(TEXT("update_failed"), BackupDir);
		}
		for (const FString& Relative : NotRestored)
		{
			UE_LOG(LogKolvex, Error, TEXT("Self-update: could not put back %s; its copy is in %s"), *Relative, *BackupDir);
		}
		return MakeResult(TEXT("update_rollback_failed"), BackupDir);
	}
}

int32 KolvexSelfUpdate::CompareVersions(const FString& A, const FString& B)
{
	TArray<FString> PartsA;
	TArray<FString> PartsB;
	A.ParseIntoArray(PartsA, TEXT("."), true);
	B.ParseIntoArray(PartsB, TEXT("."), true);
	const int32 Count = FMath::Max(PartsA.Num(), PartsB.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const int64 PartA = PartsA.IsValidIndex(Index) ? KolvexSelfUpdatePrivate::ReadVersionPart(PartsA[Index]) : 0;
		const int64 PartB = PartsB.IsValidIndex(Index) ? KolvexSelfUpdatePrivate::ReadVersionPart(PartsB[Index]) : 0;
		if (PartA != PartB)
		{
			return PartA < PartB ? -1 : 1;
		}
	}
	return 0;
}

EKolvexUpdateState KolvexSelfUpdate::GetUpdateState(const FString& RunningVersion, const FKolvexUpdateInfo& Info)
{
	if (Info.Latest.IsEmpty() || RunningVersion.IsEmpty())
	{
		return EKolvexUpdateState::Unknown;
	}
	if (!Info.Minimum.IsEmpty() && CompareVersions(RunningVersion, Info.Minimum) < 0)
	{
		return EKolvexUpdateState::Required;
	}
	if (CompareVersions(RunningVersion, Info.Latest) < 0)
	{
		return EKolvexUpdateState::Available;
	}
	return EKolvexUpdateState::UpToDate;
}

const TCHAR* KolvexSelfUpdate::GetUpdateStateName(EKolvexUpdateState State)
{
	switch (State)
	{
	case EKolvexUpdateState::UpToDate:
		return TEXT("up_to_date");
	case EKolvexUpdateState::Available:
		return TEXT("available");
	case EKolvexUpdateState::Required:
		return TEXT("required");
	default:
		return TEXT("unknown");
	}
}

bool KolvexSelfUpdate::IsCheckDue(const FDateTime* LastCheckedAt, const FDateTime& Now)
{
	if (LastCheckedAt == nullptr)
	{
		return true;
	}
	// A last check in the future means the clock went back: ask again rather than trust it.
	const int64 Elapsed = Now.GetTicks() - LastCheckedAt->GetTicks();
	return Elapsed < 0 || Elapsed >= KolvexSelfUpdatePrivate::CheckIntervalTicks;
}

bool KolvexSelfUpdate::LoadCheckCache(const FString& Path, FDateTime& OutCheckedAt, FKolvexUpdateInfo& OutInfo)
{
	FString Text;
	if (Path.IsEmpty() || !FFileHelper::LoadFileToString(Text, *Path))
	{
		return false;
	}
	const TSharedPtr<FJsonObject> Object = KolvexJson::Parse(Text);
	FString CheckedAtText;
	FDateTime CheckedAt;
	if (!Object.IsValid() || !Object->TryGetStringField(TEXT("checkedAt"), CheckedAtText)
		|| !FDateTime::ParseIso8601(*CheckedAtText, CheckedAt))
	{
		return false;
	}
	using KolvexSelfUpdatePrivate::ReadStringMember;
	OutCheckedAt = CheckedAt;
	OutInfo = FKolvexUpdateInfo();
	OutInfo.Latest = ReadStringMember(*Object, TEXT("latest"));
	OutInfo.Minimum = ReadStringMember(*Object, TEXT("minimum"));
	OutInfo.DownloadUrl = ReadStringMember(*Object, TEXT("downloadUrl"));
	OutInfo.ReleaseVersion = ReadStringMember(*Object, TEXT("releaseVersion"));
	OutInfo.ReleaseUrl = ReadStringMember(*Object, TEXT("releaseUrl"));
	OutInfo.ReleaseSha256 = ReadStringMember(*Object, TEXT("releaseSha256"));
	return true;
}

bool KolvexSelfUpdate::SaveCheckCache(const FString& Path, const FDateTime& CheckedAt, const FKolvexUpdateInfo& Info)
{
	if (Path.IsEmpty())
	{
		return false;
	}
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("checkedAt"), CheckedAt.ToIso8601());
	Object->SetStringField(TEXT("latest"), Info.Latest);
	Object->SetStringField(TEXT("minimum"), Info.Minimum);
	Object->SetStringField(TEXT("downloadUrl"), Info.DownloadUrl);
	Object->SetStringField(TEXT("releaseVersion"), Info.ReleaseVersion);
	Object->SetStringField(TEXT("releaseUrl"), Info.ReleaseUrl);
	Object->SetStringField(TEXT("releaseSha256"), Info.ReleaseSha256);
	// The cache is shared by every editor of this user, whatever project each has open: one writer at a time, each
	// with a temporary file of its own. The save does not wait for the lock: an editor that holds it is saving an
	// answer as fresh as this one, and an answer not cached is only asked again.
	const TUniquePtr<FKolvexFileLock> Lock = FKolvexFileLock::Acquire(Path + TEXT(".lock"), 0.0);
	if (!Lock.IsValid())
	{
		return false;
	}
	// Under the lock no other writer is half-way: temporary files still there are left by editors that died.
	IFileManager& FileManager = IFileManager::Get();
	const FString Folder = FPaths::GetPath(Path);
	TArray<FString> Leftovers;
	FileManager.FindFiles(Leftovers, *(Folder / KolvexJsonFile::GetWriterTempWildcard(Path)), true, false);
	for (const FString& Leftover : Leftovers)
	{
		FileManager.Delete(*(Folder / Leftover), false, true, true);
	}
	// Written beside and renamed into place: a crash mid-write leaves the old answer, never half of one.
	return KolvexJsonFile::SaveTextReplacing(KolvexJson::Write(Object), Path, EKolvexTempName::WriterUnique);
}

bool KolvexSelfUpdate::IsValidReleaseVersion(const FString& Version)
{
	if (Version.Len() < 1 || Version.Len() > 64)
	{
		return false;
	}
	for (int32 Index = 0; Index < Version.Len(); ++Index)
	{
		const TCHAR Char = Version[Index];
		const bool bAlphanumeric = (Char >= TEXT('0') && Char <= TEXT('9')) || (Char >= TEXT('A') && Char <= TEXT('Z'))
			|| (Char >= TEXT('a') && Char <= TEXT('z'));
		const bool bPunctuation = Char == TEXT('.') || Char == TEXT('_') || Char == TEXT('+') || Char == TEXT('-');
		if (!bAlphanumeric && (Index == 0 || !bPunctuation))
		{
			return false;
		}
	}
	return true;
}

bool KolvexSelfUpdate::PickRelease(const TSharedPtr<FJsonObject>& Reply, const FString& Engine, const FString& Platform, FKolvexRelease& OutRelease)
{
	FString Latest;
	const TArray<TSharedPtr<FJsonValue>>* Files = nullptr;
	if (!Reply.IsValid() || !Reply->TryGetStringField(TEXT("latest"), Latest) || !Reply->TryGetArrayField(TEXT("files"), Files)
		|| !IsValidReleaseVersion(Latest))
	{
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Files)
	{
		const TSharedPtr<FJsonObject>* File = nullptr;
		if (!Value.IsValid() || !Value->TryGetObject(File) || File == nullptr || !File->IsValid())
		{
			continue;
		}
		using KolvexSelfUpdatePrivate::ReadStringMember;
		const FJsonObject& Entry = **File;
		FString FilePlatform = TEXT("Win64");
		Entry.TryGetStringField(TEXT("platform"), FilePlatform);
		const FString Url = ReadStringMember(Entry, TEXT("url"));
		const FString Sha256 = ReadStringMember(Entry, TEXT("sha256"));
		if (ReadStringMember(Entry, TEXT("engine")).Equals(Engine, ESearchCase::IgnoreCase)
			&& FilePlatform.Equals(Platform, ESearchCase::IgnoreCase) && KolvexHttp::IsAllowedUrl(Url) && IsSha256Hex(Sha256))
		{
			OutRelease.Version = Latest;
			OutRelease.Url = Url;
			OutRelease.Sha256 = Sha256.ToLower();
			return true;
		}
	}
	return false;
}

FString KolvexSelfUpdate::GetPlatformName()
{
	return TEXT("Win64");
}

bool KolvexSelfUpdate::IsSha256Hex(const FString& Text)
{
	if (Text.Len() != 64)
	{
		return false;
	}
	for (const TCHAR Char : Text)
	{
		if (!FChar::IsHexDigit(Char))
		{
			return false;
		}
	}
	return true;
}

FKolvexSelfUpdateResult KolvexSelfUpdate::Apply(const FString& ArchivePath, const FKolvexRelease& Release, const FString& Engine,
	const FString& Platform, const FString& PluginDir, const FString& RunsDir)
{
	using KolvexSelfUpdatePrivate::MakeResult;
	IFileManager& FileManager = IFileManager::Get();

	// An archive that cannot be read hashes to "", which never matches.
	if (!IsSha256Hex(Release.Sha256) || !Release.Sha256.Equals(KolvexCrypto::Sha256File(ArchivePath), ESearchCase::IgnoreCase))
	{
		return MakeResult(TEXT("update_corrupt"));
	}

	const FString RunDir = RunsDir / FGuid::NewGuid().ToString(EGuidFormats::Digits).Left(12);
	FStageGuard StageGuard(RunDir);
	StageGuard.Arm();
	// Declared size 0: the extractor's size limit follows the archive's own size.
	const FKolvexExtractResult Extract = FKolvexArchiveExtractor::Extract({ ArchivePath }, RunDir / TEXT("stage"), 0);
	if (Extract.Error != EKolvexExtractError::None || !IsStagedPluginValid(Extract.Root, Release.Version, Engine, Platform))
	{
		return MakeResult(TEXT("update_mismatch"));
	}

	const FString ProbePath = PluginDir / TEXT(".kolvex-write-check");
	const bool bHasDescriptor = FileManager.FileExists(*(PluginDir / TEXT("Kolvex.uplugin")));
	const bool bProbeSaved = bHasDescriptor && FFileHelper::SaveStringToFile(TEXT("ok"), *ProbePath);
	if (bHasDescriptor)
	{
		FileManager.Delete(*ProbePath, false, true, true);
	}
	if (!bProbeSaved)
	{
		return MakeResult(TEXT("update_not_writable"));
	}
	// A link in the plugin folder was put there by hand (a folder shared with other projects, say): its files are the
	// user's, and the engine's walks below would back them up, set them aside and replace them as the plugin's. The
	// folder is left as it is, and the download page, which this answer opens, lets the user update by hand.
	FString Link;
	if (!KolvexFileLinks::FindLinkBelow(PluginDir, Link) || !Link.IsEmpty())
	{
		UE_LOG(LogKolvex, Warning, TEXT("Self-update refused: %s holds %s, whose files an update would set aside and replace; update the plugin by hand"),
			*PluginDir, Link.IsEmpty() ? TEXT("a folder that cannot be listed") : *FString::Printf(TEXT("the link %s"), *Link));
		return MakeResult(TEXT("update_not_writable"));
	}

	// Leftovers of an earlier update are neither backed up nor set aside again, as Rollback leaves them: the module
	// that update replaced may still be loaded (here or in another editor), and such a file can be renamed at best,
	// never removed. The next start-up removes them.
	TArray<FString> BackedUp = ListFilesRelative(PluginDir);
	BackedUp.RemoveAll([](const FString& Relative)
		{
			return Relative.Contains(KolvexSelfUpdatePrivate::AsideSuffix);
		});
	const FString BackupDir = RunDir / TEXT("backup");
	for (const FString& Relative : BackedUp)
	{
		if (!KolvexSelfUpdatePrivate::CopyReplacing(BackupDir / Relative, PluginDir / Relative))
		{
			return MakeResult(TEXT("update_failed"), BackupDir);
		}
	}

	const TArray<FString> Staged = ListFilesRelative(Extract.Root);
	for (const FString& Relative : BackedUp)
	{
		if (!KolvexSelfUpdatePrivate::ContainsPath(Staged, Relative) && !MoveAside(PluginDir / Relative))
		{
			return KolvexSelfUpdatePrivate::RollBackAfterFailure(PluginDir, BackupDir, BackedUp);
		}
	}
	for (const FString& Relative : Staged)
	{
		// A loaded module may be renamed but not overwritten, so every file is set aside before its successor lands.
		const FString Target = PluginDir / Relative;
		if ((FileManager.FileExists(*Target) && !MoveAside(Target))
			|| !KolvexSelfUpdatePrivate::CopyReplacing(Target, Extract.Root / Relative))
		{
			return KolvexSelfUpdatePrivate::RollBackAfterFailure(PluginDir, BackupDir, BackedUp);
		}
	}

	RemoveEmptyFolders(PluginDir);
	return MakeResult(TEXT(""), BackupDir);
}

bool KolvexSelfUpdate::IsStagedPluginValid(const FString& StagedRoot, const FString& Version, const FString& Engine, const FString& Platform)
{
	const TSharedPtr<FJsonObject> Descriptor = ReadJsonFile(StagedRoot / TEXT("Kolvex.uplugin"));
	FString VersionName;
	FString EngineVersion;
	if (!Descriptor.IsValid() || !Descriptor->TryGetStringField(TEXT("VersionName"), VersionName)
		|| !Descriptor->TryGetStringField(TEXT("EngineVersion"), EngineVersion))
	{
		return false;
	}
	const bool bEngineFits = EngineVersion.Equals(Engine, ESearchCase::IgnoreCase)
		|| EngineVersion.StartsWith(Engine + TEXT("."), ESearchCase::IgnoreCase);
	return VersionName.Equals(Version, ESearchCase::IgnoreCase) && bEngineFits
		&& IFileManager::Get().FileExists(*(StagedRoot / TEXT("Binaries") / Platform / GetEditorModuleFileName(Platform, Engine)));
}

FString KolvexSelfUpdate::GetEditorModuleFileName(const FString& Platform, const FString& Engine)
{
	const FString Name = Engine.StartsWith(TEXT("4."), ESearchCase::IgnoreCase) ? TEXT("UE4Editor-Kolvex") : TEXT("UnrealEditor-Kolvex");
	if (Platform.Equals(TEXT("Win64"), ESearchCase::IgnoreCase))
	{
		return Name + TEXT(".dll");
	}
	if (Platform.Equals(TEXT("Mac"), ESearchCase::IgnoreCase))
	{
		return TEXT("lib") + Name + TEXT(".dylib");
	}
	return TEXT("lib") + Name + TEXT(".so");
}

bool KolvexSelfUpdate::MoveAside(const FString& Path)
{
	IFileManager& FileManager = IFileManager::Get();
	const FString Base = Path + KolvexSelfUpdatePrivate::AsideSuffix;
	FString AsidePath = Base;
	for (int32 Number = 1; FileManager.FileExists(*AsidePath); ++Number)
	{
		AsidePath = FString::Printf(TEXT("%s%d"), *Base, Number);
	}
	// The aside name is free, and Windows renames a read-only file like any other: nothing here needs the engine's
	// even-if-read-only, which its Move ignores anyway.
	if (!FileManager.Move(*AsidePath, *Path, true, false, false, true))
	{
		return false;
	}
	// A held file (the loaded module) refuses this; it goes at the next start-up instead.
	FileManager.Delete(*AsidePath, false, true, true);
	return true;
}

bool KolvexSelfUpdate::Rollback(const FString& PluginDir, const FString& BackupDir, const TArray<FString>& BackedUp, TArray<FString>* OutNotRestored)
{
	for (const FString& Relative : ListFilesRelative(PluginDir))
	{
		if (!KolvexSelfUpdatePrivate::ContainsPath(BackedUp, Relative) && !Relative.Contains(KolvexSelfUpdatePrivate::AsideSuffix))
		{
			MoveAside(PluginDir / Relative);
		}
	}
	bool bAllBack = true;
	IFileManager& FileManager = IFileManager::Get();
	for (const FString& Relative : BackedUp)
	{
		const FString Target = PluginDir / Relative;
		const FString Backup = BackupDir / Relative;
		if (FileManager.FileExists(*Target))
		{
			MoveAside(Target);
		}
		// A file that could be neither set aside nor replaced is still back when it never changed.
		if (!KolvexSelfUpdatePrivate::CopyReplacing(Target, Backup) && !KolvexSelfUpdatePrivate::HaveSameBytes(Target, Backup))
		{
			bAllBack = false;
			if (OutNotRestored != nullptr)
			{
				OutNotRestored->Add(Relative);
			}
		}
	}
	return bAllBack;
}

void KolvexSelfUpdate::RemoveEmptyFolders(const FString& Root)
{
	// The plugin folder is the user's too: its links are not walked through, so a linked folder's files neither keep a
	// folder here nor are seen as this plugin's; a folder holding a link is kept by the deletion itself.
	FKolvexTreeListing Listing = KolvexFileLinks::ListTree(Root);
	Listing.Folders.StableSort([](const FString& A, const FString& B)
		{
			return A.Len() > B.Len();
		});
	for (const FString& Folder : Listing.Folders)
	{
		const FString Prefix = Folder / TEXT("");
		const bool bHoldsFile = Listing.Files.ContainsByPredicate([&Prefix](const FString& File)
			{
				return File.StartsWith(Prefix);
			});
		if (!bHoldsFile)
		{
			KolvexFileLinks::DeleteTreeUnlessLinked(Folder);
		}
	}
}

TArray<FString> KolvexSelfUpdate::ListFilesRelative(const FString& Root)
{
	TArray<FString> Files;
	IFileManager::Get().FindFilesRecursive(Files, *Root, TEXT("*"), true, false);
	const FString RootWithSlash = Root / TEXT("");
	for (FString& File : Files)
	{
		FPaths::MakePathRelativeTo(File, *RootWithSlash);
	}
	return Files;
}

TSharedPtr<FJsonObject> KolvexSelfUpdate::ReadJsonFile(const FString& Path)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		return nullptr;
	}
	return KolvexJson::Parse(Text);
}

void KolvexSelfUpdate::RemoveLeftovers(const FString& PluginDir)
{
	if (PluginDir.IsEmpty())
	{
		return;
	}
	// A linked folder's files are not this plugin's leftovers, whatever their names: links are not walked through.
	const FString Wildcard = FString(TEXT("*")) + KolvexSelfUpdatePrivate::AsideSuffix + TEXT("*");
	for (const FString& File : KolvexFileLinks::ListTree(PluginDir).Files)
	{
		if (FPaths::GetCleanFilename(File).MatchesWildcard(Wildcard))
		{
			IFileManager::Get().Delete(*File, false, true, true);
		}
	}
}

KolvexSelfUpdate::FStageGuard::FStageGuard(const FString& InRunDir)
	: RunDir(InRunDir)
{
}

KolvexSelfUpdate::FStageGuard::~FStageGuard()
{
	if (bArmed)
	{
		IFileManager::Get().DeleteDirectory(*(RunDir / TEXT("stage")), false, true);
	}
}

void KolvexSelfUpdate::FStageGuard::Arm()
{
	bArmed = true;
}

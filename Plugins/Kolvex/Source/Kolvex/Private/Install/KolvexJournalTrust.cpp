// The trust in a journal found at start-up: this user's mark, and paths that stay inside the run's own folders.

#include "Install/KolvexJournalTrust.h"

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Install/KolvexInstallJournal.h"
#include "Platform/KolvexCrypto.h"
#include "Service/KolvexPlatform.h"

namespace KolvexJournalTrustPrivate
{
	/** 32 random bytes as URL-safe Base64 without padding. */
	constexpr int32 SecretBytes = 32;
	constexpr int32 SecretChars = 43;

	FString GetSecretPath()
	{
		// The plugin's own data folder, beside the default download folder: never in a project, which can be shared.
		return FPaths::Combine(FPaths::GetPath(KolvexPlatform::DefaultDownloadDirectory()), TEXT("journal.key"));
	}

	bool IsSecret(const FString& Text)
	{
		if (Text.Len() != SecretChars)
		{
			return false;
		}
		for (const TCHAR Char : Text)
		{
			if (!FChar::IsAlnum(Char) && Char != TEXT('-') && Char != TEXT('_'))
			{
				return false;
			}
		}
		return true;
	}

	/**
	 * The user's secret, made on first use. Editors and install runs may start together: each writes its own candidate
	 * aside and moves it in without replacing, so all of them end up using the one that got there first.
	 */
	FString LoadOrMakeSecret()
	{
		IFileManager& FileManager = IFileManager::Get();
		const FString Path = GetSecretPath();
		for (int32 Attempt = 0;; ++Attempt)
		{
			FString Secret;
			if (FFileHelper::LoadFileToString(Secret, *Path))
			{
				Secret.TrimStartAndEndInline();
				if (IsSecret(Secret))
				{
					return Secret;
				}
				// A damaged secret cannot vouch for any journal: a new one takes its place.
				FileManager.Delete(*Path, false, true, true);
			}
			if (Attempt == 2)
			{
				return FString();
			}
			const FString Candidate = Path + TEXT(".") + FGuid::NewGuid().ToString() + TEXT(".tmp");
			FileManager.MakeDirectory(*FPaths::GetPath(Path), true);
			if (FFileHelper::SaveStringToFile(KolvexCrypto::RandomBase64Url(SecretBytes), *Candidate))
			{
				// Refused when another process got there first: its secret is read on the next round.
				FileManager.Move(*Path, *Candidate, false, true, true, true);
			}
			FileManager.Delete(*Candidate, false, true, true);
		}
	}

	/** Path's segments when it is absolute and no ".." climbs above its root. */
	bool SplitAbsolute(const FString& Path, TArray<FString>& OutSegments)
	{
		FString Text = Path;
		FPaths::NormalizeFilename(Text);
		if (Text.IsEmpty() || FPaths::IsRelative(Text) || !FPaths::CollapseRelativeDirectories(Text))
		{
			return false;
		}
		Text.ParseIntoArray(OutSegments, TEXT("/"), true);
		for (const FString& Segment : OutSegments)
		{
			if (Segment == TEXT("..") || Segment == TEXT("."))
			{
				return false;
			}
		}
		return OutSegments.Num() > 0;
	}

	/** Whether Path is Folder or lies below it (strictly below unless bMayBeFolder). */
	bool IsWithin(const FString& Path, const FString& Folder, bool bMayBeFolder)
	{
		TArray<FString> PathSegments;
		TArray<FString> FolderSegments;
		if (!SplitAbsolute(Path, PathSegments) || !SplitAbsolute(Folder, FolderSegments)
			|| PathSegments.Num() < FolderSegments.Num() + (bMayBeFolder ? 0 : 1))
		{
			return false;
		}
		for (int32 Index = 0; Index < FolderSegments.Num(); ++Index)
		{
			if (!PathSegments[Index].Equals(FolderSegments[Index], ESearchCase::IgnoreCase))
			{
				return false;
			}
		}
		return true;
	}
}

FString KolvexJournalTrust::MakeMark(const FString& TargetDir)
{
	const FString Secret = KolvexJournalTrustPrivate::LoadOrMakeSecret();
	if (Secret.IsEmpty())
	{
		return FString();
	}
	const FString Text = Secret + TEXT("\n") + TargetDir;
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	TArray<uint8> Bytes;
	Bytes.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	return KolvexCrypto::Sha256Hex(Bytes);
}

bool KolvexJournalTrust::HasOwnMark(const FKolvexInstallJournal& Journal)
{
	if (Journal.Mark.IsEmpty())
	{
		return false;
	}
	const FString Expected = MakeMark(Journal.TargetDir);
	return !Expected.IsEmpty() && Expected.Equals(Journal.Mark, ESearchCase::CaseSensitive);
}

bool KolvexJournalTrust::StaysInPlace(const FKolvexInstallJournal& Journal, const FString& HostProjectDir)
{
	using KolvexJournalTrustPrivate::IsWithin;
	const FString KolvexDir = FPaths::Combine(HostProjectDir, TEXT("Saved/Kolvex"));
	if ((!Journal.BackupDir.IsEmpty() && !IsWithin(Journal.BackupDir, KolvexDir / TEXT("Backups"), false))
		|| (!Journal.TempDir.IsEmpty() && !IsWithin(Journal.TempDir, KolvexInstallJournal::GetTempRoot(HostProjectDir), false)))
	{
		return false;
	}
	for (const FKolvexJournalEntry& Entry : Journal.Entries)
	{
		if (!IsWithin(Entry.Target, Journal.TargetDir, true) || !IsWithin(Entry.Path, Journal.TargetDir, true))
		{
			return false;
		}
	}
	return true;
}

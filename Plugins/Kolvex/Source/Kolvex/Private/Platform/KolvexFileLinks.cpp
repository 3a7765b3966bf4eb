// Links in the file system: telling them from placeholders, and deleting trees only where no link would be followed.

#include "Platform/KolvexFileLinks.h"

#include "HAL/FileManager.h"
#include "KolvexLog.h"
#include "Misc/Paths.h"
#include "Platform/KolvexLongPath.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include "Windows/WindowsHWrapper.h"
#include "Windows/HideWindowsPlatformTypes.h"

namespace KolvexFileLinksPrivate
{
	/** A listed entry that names another file or folder; its attributes and tag come with the listing. */
	bool IsLinkEntry(const WIN32_FIND_DATAW& Data)
	{
		return (Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(Data.dwReserved0) != 0;
	}

	bool IsDotEntry(const WIN32_FIND_DATAW& Data)
	{
		return Data.cFileName[0] == TEXT('.') && (Data.cFileName[1] == 0 || (Data.cFileName[1] == TEXT('.') && Data.cFileName[2] == 0));
	}

	enum class EListing : uint8
	{
		/** The folder was listed to its end. */
		Done,
		/** The folder is gone (or was never there). */
		Missing,
		/** The folder could not be listed. */
		Failed,
	};

	/**
	 * Lists Folder without following anything: a link found stops the listing (OutLink), folders go to OutFolders.
	 * The reparse tag comes with each entry, so no entry is opened, and a placeholder is never fetched from its cloud.
	 */
	EListing ListFolder(const FString& Folder, TArray<FString>& OutFolders, FString& OutLink)
	{
		WIN32_FIND_DATAW Data;
		const HANDLE Find = FindFirstFileW(*KolvexLongPath::ToWin32(Folder / TEXT("*")), &Data);
		if (Find == INVALID_HANDLE_VALUE)
		{
			const DWORD Error = GetLastError();
			return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND ? EListing::Missing : EListing::Failed;
		}
		do
		{
			if (IsDotEntry(Data))
			{
				continue;
			}
			const FString Entry = Folder / FString(Data.cFileName);
			if (IsLinkEntry(Data))
			{
				OutLink = Entry;
				break;
			}
			if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
			{
				OutFolders.Add(Entry);
			}
		}
		while (FindNextFileW(Find, &Data) != 0);
		const bool bEnded = !OutLink.IsEmpty() || GetLastError() == ERROR_NO_MORE_FILES;
		FindClose(Find);
		return bEnded ? EListing::Done : EListing::Failed;
	}
}

bool KolvexFileLinks::IsLink(const FString& Path)
{
	// The entry of the path itself, as its folder lists it: a link is not followed, so its target's kind does not hide it.
	WIN32_FIND_DATAW Data;
	const HANDLE Find = FindFirstFileW(*KolvexLongPath::ToWin32(Path), &Data);
	if (Find == INVALID_HANDLE_VALUE)
	{
		return false;
	}
	FindClose(Find);
	return KolvexFileLinksPrivate::IsLinkEntry(Data);
}

bool KolvexFileLinks::FindLink(const FString& Path, FString& OutLink)
{
	using namespace KolvexFileLinksPrivate;
	OutLink.Reset();
	FString Root = Path;
	FPaths::NormalizeDirectoryName(Root);
	if (IsLink(Root))
	{
		OutLink = Root;
		return true;
	}
	// Depth first with a stack of its own: a deep tree costs memory for its folder names, never stack frames.
	TArray<FString> Folders;
	Folders.Add(Root);
	while (Folders.Num() > 0)
	{
		const FString Folder = Folders.Pop(false);
		if (ListFolder(Folder, Folders, OutLink) == EListing::Failed)
		{
			return false;
		}
		if (!OutLink.IsEmpty())
		{
			return true;
		}
	}
	return true;
}

bool KolvexFileLinks::DeleteTreeUnlessLinked(const FString& Path)
{
	FString Link;
	if (!FindLink(Path, Link))
	{
		UE_LOG(LogKolvex, Warning, TEXT("Kept %s: a folder in it cannot be listed, so it may hold a link whose target the deletion would empty"), *Path);
		return false;
	}
	if (!Link.IsEmpty())
	{
		UE_LOG(LogKolvex, Warning, TEXT("Kept %s: it holds the link %s, and deleting the folder would delete what the link points to"), *Path, *Link);
		return false;
	}
	return IFileManager::Get().DeleteDirectory(*Path, false, true);
}

bool KolvexFileLinks::FindLinkOnTheWay(const FString& BaseDir, const FString& Path, FString& OutLink)
{
	OutLink.Reset();
	FString Base = BaseDir;
	FString Current = Path;
	FPaths::NormalizeDirectoryName(Base);
	FPaths::NormalizeDirectoryName(Current);
	if (Current == Base)
	{
		return false;
	}
	if (!Current.StartsWith(Base + TEXT("/"), ESearchCase::CaseSensitive))
	{
		OutLink = Current;
		return true;
	}
	// The deepest link is not the point: any link on the way sends what lies below it elsewhere.
	for (; Current.Len() > Base.Len(); Current = FPaths::GetPath(Current))
	{
		if (IsLink(Current))
		{
			OutLink = Current;
		}
	}
	return !OutLink.IsEmpty();
}

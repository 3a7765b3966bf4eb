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
		/** Windows found no such folder: gone, never there, a file, or a path it could not take. */
		Missing,
		/** The folder could not be listed. */
		Failed,
	};

	/**
	 * Lists Folder without following anything: folders go to OutFolders, plain files to OutFiles (when given), links
	 * (to a file or a folder) to OutLinks; with bStopAtLink the first link ends the listing. The reparse tag comes with
	 * each entry, so no entry is opened, and a placeholder is never fetched from its cloud.
	 */
	EListing ListFolder(const FString& Folder, TArray<FString>& OutFolders, TArray<FString>* OutFiles, TArray<FString>& OutLinks, bool bStopAtLink)
	{
		WIN32_FIND_DATAW Data;
		const HANDLE Find = FindFirstFileW(*KolvexLongPath::ToWin32(Folder / TEXT("*")), &Data);
		if (Find == INVALID_HANDLE_VALUE)
		{
			// ERROR_DIRECTORY: Folder is a file, so nothing is below it.
			const DWORD Error = GetLastError();
			const bool bNoFolder = Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND || Error == ERROR_DIRECTORY;
			// Windows answers "path not found" for a path it cannot take as well (one too long for the plain form), so
			// a folder counts as missing only when the engine's own file layer, which takes any path, finds none either.
			return bNoFolder && !IFileManager::Get().DirectoryExists(*Folder) ? EListing::Missing : EListing::Failed;
		}
		bool bStopped = false;
		do
		{
			if (IsDotEntry(Data))
			{
				continue;
			}
			const FString Entry = Folder / FString(Data.cFileName);
			if (IsLinkEntry(Data))
			{
				OutLinks.Add(Entry);
				bStopped = bStopAtLink;
			}
			else if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
			{
				OutFolders.Add(Entry);
			}
			else if (OutFiles != nullptr)
			{
				OutFiles->Add(Entry);
			}
		}
		while (!bStopped && FindNextFileW(Find, &Data) != 0);
		const bool bEnded = bStopped || GetLastError() == ERROR_NO_MORE_FILES;
		FindClose(Find);
		return bEnded ? EListing::Done : EListing::Failed;
	}

	/** Path without a trailing separator, as the walks join names to it. */
	FString RootOf(const FString& Path)
	{
		FString Root = Path;
		FPaths::NormalizeDirectoryName(Root);
		return Root;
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
	const FString Root = KolvexFileLinksPrivate::RootOf(Path);
	if (IsLink(Root))
	{
		OutLink = Root;
		return true;
	}
	return FindLinkBelow(Root, OutLink);
}

bool KolvexFileLinks::FindLinkBelow(const FString& Path, FString& OutLink)
{
	using namespace KolvexFileLinksPrivate;
	OutLink.Reset();
	// Depth first with a stack of its own: a deep tree costs memory for its folder names, never stack frames.
	TArray<FString> Folders;
	Folders.Add(RootOf(Path));
	TArray<FString> Links;
	while (Folders.Num() > 0)
	{
		const FString Folder = Folders.Pop(false);
		if (ListFolder(Folder, Folders, nullptr, Links, true) == EListing::Failed)
		{
			return false;
		}
		if (Links.Num() > 0)
		{
			OutLink = Links[0];
			return true;
		}
	}
	return true;
}

FKolvexTreeListing KolvexFileLinks::ListTree(const FString& Path)
{
	using namespace KolvexFileLinksPrivate;
	FKolvexTreeListing Listing;
	TArray<FString> Pending;
	Pending.Add(RootOf(Path));
	while (Pending.Num() > 0)
	{
		const FString Folder = Pending.Pop(false);
		TArray<FString> Found;
		if (ListFolder(Folder, Found, &Listing.Files, Listing.Links, false) == EListing::Failed)
		{
			Listing.bComplete = false;
		}
		Listing.Folders.Append(Found);
		Pending.Append(Found);
	}
	return Listing;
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
	// A link made from here on is followed (see the header): the engine's deletion cannot be told to stop at one.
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

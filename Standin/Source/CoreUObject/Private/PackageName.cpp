#include "Misc/PackageName.h"

#include "HAL/FileManager.h"
#include "Internationalization/Text.h"
#include "Misc/Paths.h"
#include "UObject/Package.h"

#include <mutex>

namespace
{
	/** One mapped root. An empty content path stands for a root whose folder follows the engine's paths. */
	struct FStandinMountPoint
	{
		FString RootPath;
		FString ContentPath;
	};

	/** The process-wide mount table. Never destroyed: packages may be named while statics shut down. */
	struct FStandinMountTable
	{
		std::mutex Mutex;
		TArray<FStandinMountPoint> Points;

		static FStandinMountTable& Get()
		{
			static FStandinMountTable* Table = new FStandinMountTable();
			return *Table;
		}

		FStandinMountTable()
		{
			Points.Add({TEXT("/Game/"), FString()});
			Points.Add({TEXT("/Engine/"), FString()});
		}
	};

	/** Roots that name packages but no folder. */
	const TCHAR* const PackageNameReadOnlyRoots[] = {TEXT("/Script/"), TEXT("/Memory/")};

	/** The folder of a mapped root; the built-in roots follow the current project and engine folders. */
	FString MountContentPath(const FStandinMountPoint& Point)
	{
		if (!Point.ContentPath.IsEmpty())
		{
			return Point.ContentPath;
		}
		if (Point.RootPath.Equals(TEXT("/Game/"), ESearchCase::IgnoreCase))
		{
			return FPaths::ProjectContentDir();
		}
		return FPaths::EngineDir() / TEXT("Content/");
	}

	/** The root of a long name: the text up to and including its second "/", or empty. */
	FString PackageNameRoot(const FString& Name)
	{
		if (!Name.StartsWith(TEXT("/")))
		{
			return FString();
		}
		const int32 Second = Name.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
		return Second == INDEX_NONE ? FString() : Name.Left(Second + 1);
	}

	bool IsReadOnlyRoot(const FString& Root)
	{
		for (const TCHAR* ReadOnly : PackageNameReadOnlyRoots)
		{
			if (Root.Equals(ReadOnly, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	}
}

void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	FStandinMountTable& Table = FStandinMountTable::Get();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	for (FStandinMountPoint& Point : Table.Points)
	{
		if (Point.RootPath.Equals(RootPath, ESearchCase::IgnoreCase))
		{
			Point.ContentPath = ContentPath;
			return;
		}
	}
	Table.Points.Add({RootPath, ContentPath});
}

void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	FStandinMountTable& Table = FStandinMountTable::Get();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	for (int32 Index = 0; Index < Table.Points.Num(); ++Index)
	{
		const FStandinMountPoint& Point = Table.Points[Index];
		if (Point.RootPath.Equals(RootPath, ESearchCase::IgnoreCase) && MountContentPath(Point).Equals(ContentPath, ESearchCase::IgnoreCase))
		{
			Table.Points.RemoveAt(Index);
			return;
		}
	}
}

bool FPackageName::MountPointExists(const FString& RootPath)
{
	FStandinMountTable& Table = FStandinMountTable::Get();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	for (const FStandinMountPoint& Point : Table.Points)
	{
		if (Point.RootPath.Equals(RootPath, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool FPackageName::IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots, FText* OutReason)
{
	const auto Fail = [OutReason](const TCHAR* Reason)
	{
		if (OutReason != nullptr)
		{
			*OutReason = FText::FromString(Reason);
		}
		return false;
	};
	if (!InLongPackageName.StartsWith(TEXT("/")))
	{
		return Fail(TEXT("Package names must start with /"));
	}
	const FString Root = PackageNameRoot(InLongPackageName);
	const bool bRootOk = !Root.IsEmpty() && (MountPointExists(Root) || (bIncludeReadOnlyRoots && IsReadOnlyRoot(Root)));
	if (!bRootOk)
	{
		return Fail(TEXT("Path does not start with a valid root"));
	}
	if (InLongPackageName.EndsWith(TEXT("/")))
	{
		return Fail(TEXT("Package names can not end with /"));
	}
	if (InLongPackageName.Contains(TEXT("//")))
	{
		return Fail(TEXT("Package names can not contain //"));
	}
	static const TCHAR InvalidCharacters[] = TEXT("\\:*?\"<>|',.&!~@# \t\r\n");
	for (int32 Index = 0; Index < InLongPackageName.Len(); ++Index)
	{
		const TCHAR Char = InLongPackageName[Index];
		for (const TCHAR* Invalid = InvalidCharacters; *Invalid != 0; ++Invalid)
		{
			if (Char == *Invalid)
			{
				return Fail(TEXT("Package names can not contain invalid characters"));
			}
		}
	}
	return true;
}

FString FPackageName::GetShortName(const FString& LongName)
{
	int32 Slash = INDEX_NONE;
	LongName.FindLastChar(TEXT('/'), Slash);
	return Slash == INDEX_NONE ? LongName : LongName.Mid(Slash + 1);
}

FString FPackageName::GetShortName(const UPackage* Package)
{
	return GetShortName(Package->GetName());
}

FString FPackageName::GetShortName(const FName& LongName)
{
	return GetShortName(LongName.ToString());
}

FString FPackageName::GetShortName(const TCHAR* LongName)
{
	return GetShortName(FString(LongName));
}

bool FPackageName::TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension)
{
	FString BestRoot;
	FString BestContent;
	{
		FStandinMountTable& Table = FStandinMountTable::Get();
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		for (const FStandinMountPoint& Point : Table.Points)
		{
			if (InLongPackageName.StartsWith(Point.RootPath, ESearchCase::IgnoreCase) && Point.RootPath.Len() > BestRoot.Len())
			{
				BestRoot = Point.RootPath;
				BestContent = MountContentPath(Point);
			}
		}
	}
	if (BestRoot.IsEmpty())
	{
		return false;
	}
	OutFilename = BestContent + InLongPackageName.Mid(BestRoot.Len()) + InExtension;
	OutFilename.ReplaceInline(TEXT("\\"), TEXT("/"));
	return true;
}

FString FPackageName::LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension)
{
	FString Filename;
	const bool bConverted = TryConvertLongPackageNameToFilename(InLongPackageName, Filename, InExtension);
	checkf(bConverted, TEXT("No mount point for package name %s"), *InLongPackageName);
	return Filename;
}

bool FPackageName::DoesPackageExist(const FString& LongPackageName, const FGuid* Guid, FString* OutFilename, bool bAllowTextFormats)
{
	if (!IsValidLongPackageName(LongPackageName))
	{
		return false;
	}
	FString Base;
	if (!TryConvertLongPackageNameToFilename(LongPackageName, Base))
	{
		return false;
	}
	// Binary formats first, then the text formats when allowed.
	static const TCHAR* const Extensions[] = {TEXT(".uasset"), TEXT(".umap"), TEXT(".utxt"), TEXT(".utxtmap")};
	const int32 ExtensionCount = bAllowTextFormats ? 4 : 2;
	for (int32 Index = 0; Index < ExtensionCount; ++Index)
	{
		const FString Candidate = Base + Extensions[Index];
		if (IFileManager::Get().FileExists(*Candidate))
		{
			if (OutFilename != nullptr)
			{
				*OutFilename = Candidate;
			}
			return true;
		}
	}
	return false;
}

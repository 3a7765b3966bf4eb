// Paths handed to Win32 file calls: absolute, resolved, with backslashes, and in the long form past MAX_PATH.

#include "Platform/KolvexLongPath.h"

#include "Misc/Paths.h"

namespace KolvexLongPathPrivate
{
	const TCHAR* const LongPrefix = TEXT("\\\\?\\");
	const TCHAR* const DevicePrefix = TEXT("\\\\.\\");
	const TCHAR* const UncLongPrefix = TEXT("\\\\?\\UNC\\");

	bool IsSeparator(TCHAR Char)
	{
		return Char == TEXT('/') || Char == TEXT('\\');
	}
}

FString KolvexLongPath::ToWin32(const FString& Path)
{
	using namespace KolvexLongPathPrivate;
	if (Path.StartsWith(LongPrefix, ESearchCase::CaseSensitive) || Path.StartsWith(DevicePrefix, ESearchCase::CaseSensitive))
	{
		return Path;
	}

	// A network path keeps its two leading separators, which the engine's path functions would fold into one.
	const bool bNetwork = Path.Len() > 2 && IsSeparator(Path[0]) && IsSeparator(Path[1]) && !IsSeparator(Path[2]);
	FString Full = bNetwork ? TEXT("/") + Path.RightChop(2) : FPaths::ConvertRelativePathToFull(Path);
	FPaths::NormalizeFilename(Full);
	FPaths::RemoveDuplicateSlashes(Full);
	FPaths::CollapseRelativeDirectories(Full);
	// A trailing separator names no file; only a root keeps it ("C:/", or "/" on Linux).
	while (Full.Len() > 1 && Full.EndsWith(TEXT("/")) && !Full.EndsWith(TEXT(":/")))
	{
		Full.LeftChopInline(1);
	}
	Full.ReplaceInline(TEXT("/"), TEXT("\\"));

	if (bNetwork)
	{
		// Full is "\server\share\...".
		const FString Plain = TEXT("\\") + Full;
		return Plain.Len() >= PlainLimit ? UncLongPrefix + Full.RightChop(1) : Plain;
	}
	return Full.Len() >= PlainLimit ? LongPrefix + Full : Full;
}

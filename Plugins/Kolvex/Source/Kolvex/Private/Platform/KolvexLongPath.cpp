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

	/**
	 * The "/"-separated segments of Rest with "." and empty segments dropped and ".." taking back the one before it,
	 * joined by "\". A ".." at the root stays there, as Windows resolves it: it never reaches past a drive or a share.
	 */
	FString ResolveSegments(const FString& Rest)
	{
		TArray<FString> Parts;
		Rest.ParseIntoArray(Parts, TEXT("/"), true);
		TArray<FString> Kept;
		for (const FString& Part : Parts)
		{
			if (Part == TEXT(".."))
			{
				if (Kept.Num() > 0)
				{
					Kept.Pop(false);
				}
			}
			else if (Part != TEXT("."))
			{
				Kept.Add(Part);
			}
		}
		return FString::Join(Kept, TEXT("\\"));
	}

	/** Root followed by the resolved rest; alone, a drive keeps its separator ("C:\") and a share does not ("\\server\share"). */
	FString JoinRoot(const FString& Root, const FString& Resolved, bool bRootTakesSeparator)
	{
		if (Resolved.IsEmpty())
		{
			return bRootTakesSeparator ? Root + TEXT("\\") : Root;
		}
		return Root + TEXT("\\") + Resolved;
	}
}

FString KolvexLongPath::ToWin32(const FString& Path)
{
	using namespace KolvexLongPathPrivate;
	if (Path.StartsWith(LongPrefix, ESearchCase::CaseSensitive) || Path.StartsWith(DevicePrefix, ESearchCase::CaseSensitive))
	{
		return Path;
	}

	// A network path keeps its two leading separators, which the engine's path functions would fold into one; its
	// root is the server and the share, which no ".." may leave (that would name another server).
	const bool bNetwork = Path.Len() > 2 && IsSeparator(Path[0]) && IsSeparator(Path[1]) && !IsSeparator(Path[2]);
	if (bNetwork)
	{
		FString Rest = Path.RightChop(2);
		FPaths::NormalizeFilename(Rest);
		TArray<FString> Parts;
		Rest.ParseIntoArray(Parts, TEXT("/"), true);
		const int32 RootParts = FMath::Min(Parts.Num(), 2);
		const FString Root = TEXT("\\\\") + FString::Join(TArray<FString>(Parts.GetData(), RootParts), TEXT("\\"));
		Parts.RemoveAt(0, RootParts);
		const FString Plain = JoinRoot(Root, ResolveSegments(FString::Join(Parts, TEXT("/"))), false);
		return Plain.Len() >= PlainLimit ? UncLongPrefix + Plain.RightChop(2) : Plain;
	}

	FString Full = FPaths::ConvertRelativePathToFull(Path);
	FPaths::NormalizeFilename(Full);
	// A bare drive ("C:") means that drive's current folder, which only Windows knows: it goes on as it is.
	const bool bDrive = Full.Len() >= 2 && FChar::IsAlpha(Full[0]) && Full[1] == TEXT(':');
	if (bDrive && Full.Len() == 2)
	{
		return Full;
	}
	// The root: "C:" (the separator after it comes back in JoinRoot), or "" for a Linux path's "/".
	const FString Root = bDrive ? Full.Left(2) : FString();
	const FString Resolved = JoinRoot(Root, ResolveSegments(Full.RightChop(Root.Len())), true);
	return Resolved.Len() >= PlainLimit ? LongPrefix + Resolved : Resolved;
}

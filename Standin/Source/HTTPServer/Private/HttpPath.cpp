#include "HttpPath.h"

namespace
{
	/** Characters the engine's router refuses anywhere in a bound path. */
	const TCHAR* const InvalidPathChars = TEXT(".,;:~#[]{}|^\\");
}

FHttpPath::FHttpPath(FString InPath)
	: Path(MoveTemp(InPath))
{
}

bool FHttpPath::IsRoot() const
{
	return Path == TEXT("/");
}

bool FHttpPath::IsValidPath() const
{
	if (!Path.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) || IsRoot())
	{
		return false;
	}
	for (const TCHAR* Invalid = InvalidPathChars; *Invalid != 0; ++Invalid)
	{
		int32 Index = INDEX_NONE;
		if (Path.FindChar(*Invalid, Index))
		{
			return false;
		}
	}
	return true;
}

uint32 FHttpPath::ParsePathTokens(TArray<FString>& OutPathTokens) const
{
	OutPathTokens.Reset();
	Path.ParseIntoArray(OutPathTokens, TEXT("/"), true);
	return static_cast<uint32>(OutPathTokens.Num());
}

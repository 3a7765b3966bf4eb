#include "HttpPath.h"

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
	return Path.StartsWith(TEXT("/"), ESearchCase::CaseSensitive);
}

uint32 FHttpPath::ParsePathTokens(TArray<FString>& OutPathTokens) const
{
	OutPathTokens.Reset();
	Path.ParseIntoArray(OutPathTokens, TEXT("/"), true);
	return static_cast<uint32>(OutPathTokens.Num());
}

#include "Misc/Paths.h"

#include "HAL/PlatformProcess.h"
#include "HAL/StandinFileSystem.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#ifndef STANDIN_ENGINE_DIR
#error "STANDIN_ENGINE_DIR must name the stand-in's engine folder (Standin/Source/Core/CMakeLists.txt defines it)"
#endif

namespace
{
	typedef std::u16string FPathText;

	bool IsSeparator(TCHAR Char)
	{
		return Char == TEXT('/') || Char == TEXT('\\');
	}

	bool IsAsciiLetter(TCHAR Char)
	{
		return (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('A') && Char <= TEXT('Z'));
	}

	TCHAR FoldAscii(TCHAR Char)
	{
		return (Char >= TEXT('A') && Char <= TEXT('Z')) ? TCHAR(Char - TEXT('A') + TEXT('a')) : Char;
	}

	bool EqualsIgnoringCase(const FPathText& A, const FPathText& B)
	{
		if (A.size() != B.size())
		{
			return false;
		}
		for (size_t Index = 0; Index < A.size(); ++Index)
		{
			if (FoldAscii(A[Index]) != FoldAscii(B[Index]))
			{
				return false;
			}
		}
		return true;
	}

	FPathText ToText(const FString& Str)
	{
		return FPathText(*Str, size_t(Str.Len()));
	}

	FString ToFString(const FPathText& Text)
	{
		return FString(int32(Text.size()), Text.data());
	}

	/** Index of the last "/" or "\" in Text, or npos. */
	size_t FindLastSeparator(const FPathText& Text)
	{
		return Text.find_last_of(u"/\\");
	}

	/** Length of the root part: "/" or "\", or "X:" with an optional separator after it. */
	size_t RootLength(const FPathText& Text)
	{
		if (Text.size() >= 2 && IsAsciiLetter(Text[0]) && Text[1] == TEXT(':'))
		{
			return (Text.size() >= 3 && IsSeparator(Text[2])) ? 3 : 2;
		}
		return (!Text.empty() && IsSeparator(Text[0])) ? 1 : 0;
	}

	/** Splits at "/" (after normalising "\"), dropping empty segments. */
	std::vector<FPathText> SplitSegments(const FPathText& Text)
	{
		std::vector<FPathText> Segments;
		FPathText Current;
		for (const TCHAR Char : Text)
		{
			if (IsSeparator(Char))
			{
				if (!Current.empty())
				{
					Segments.push_back(Current);
					Current.clear();
				}
			}
			else
			{
				Current.push_back(Char);
			}
		}
		if (!Current.empty())
		{
			Segments.push_back(Current);
		}
		return Segments;
	}

	/** The project file, absolute; empty while none is chosen. Written at start-up, read from any thread afterwards. */
	FString& ProjectFilePathStorage()
	{
		static FString Storage;
		return Storage;
	}

	std::mutex& ProjectFilePathLock()
	{
		static std::mutex Lock;
		return Lock;
	}

	FString WithTrailingSlash(FString Dir)
	{
		if (Dir.Len() == 0 || !IsSeparator((*Dir)[Dir.Len() - 1]))
		{
			Dir += TEXT("/");
		}
		return Dir;
	}
}

FString FPaths::EngineDir()
{
	// Tests may point the engine folder at a tree of their own.
	const char* Override = std::getenv("STANDIN_ENGINE_DIR");
	if (Override != nullptr && Override[0] != '\0')
	{
		return WithTrailingSlash(ConvertRelativePathToFull(StandinFileSystem::FromNative(Override)));
	}
	return WithTrailingSlash(StandinFileSystem::FromNative(STANDIN_ENGINE_DIR));
}

FString FPaths::EnginePluginsDir()
{
	return EngineDir() + TEXT("Plugins/");
}

FString FPaths::ProjectDir()
{
	FString ProjectFile;
	{
		std::lock_guard<std::mutex> Lock(ProjectFilePathLock());
		ProjectFile = ProjectFilePathStorage();
	}
	if (ProjectFile.Len() == 0)
	{
		return WithTrailingSlash(FPlatformProcess::BaseDir());
	}
	return GetPath(ProjectFile) + TEXT("/");
}

FString FPaths::ProjectContentDir()
{
	return ProjectDir() + TEXT("Content/");
}

FString FPaths::ProjectConfigDir()
{
	return ProjectDir() + TEXT("Config/");
}

FString FPaths::ProjectSavedDir()
{
	return ProjectDir() + TEXT("Saved/");
}

FString FPaths::ProjectLogDir()
{
	return ProjectDir() + TEXT("Saved/Logs/");
}

FString FPaths::ProjectPluginsDir()
{
	return ProjectDir() + TEXT("Plugins/");
}

const FString& FPaths::GetProjectFilePath()
{
	return ProjectFilePathStorage();
}

void FPaths::SetProjectFilePath(const FString& NewGameProjectFilePath)
{
	FString Full = NewGameProjectFilePath.Len() > 0 ? ConvertRelativePathToFull(NewGameProjectFilePath) : FString();
	std::lock_guard<std::mutex> Lock(ProjectFilePathLock());
	ProjectFilePathStorage() = Full;
}

bool FPaths::IsProjectFilePathSet()
{
	std::lock_guard<std::mutex> Lock(ProjectFilePathLock());
	return ProjectFilePathStorage().Len() > 0;
}

bool FPaths::FileExists(const FString& InPath)
{
	return StandinFileSystem::IsRegularFile(StandinFileSystem::ToNative(*InPath));
}

bool FPaths::DirectoryExists(const FString& InPath)
{
	return StandinFileSystem::IsDirectory(StandinFileSystem::ToNative(*InPath));
}

bool FPaths::IsRelative(const FString& InPath)
{
	return RootLength(ToText(InPath)) == 0;
}

void FPaths::NormalizeFilename(FString& InPath)
{
	FPathText Text = ToText(InPath);
	for (TCHAR& Char : Text)
	{
		if (Char == TEXT('\\'))
		{
			Char = TEXT('/');
		}
	}
	InPath = ToFString(Text);
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	NormalizeFilename(InPath);
	FPathText Text = ToText(InPath);
	const size_t Len = Text.size();
	const bool bEndsWithSlash = Len > 1 && Text[Len - 1] == TEXT('/');
	const bool bKeep = Len > 1 && (Text[Len - 2] == TEXT('/') || Text[Len - 2] == TEXT(':'));
	if (bEndsWithSlash && !bKeep)
	{
		Text.pop_back();
		InPath = ToFString(Text);
	}
}

bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	const FPathText Text = ToText(InPath);
	const size_t RootLen = RootLength(Text);

	// Each kept segment carries the separator written after it, so the text keeps its own separators.
	struct FSegment
	{
		FPathText Name;
		FPathText Separator;
	};
	std::vector<FSegment> Kept;

	size_t Pos = RootLen;
	while (Pos < Text.size())
	{
		size_t End = Pos;
		while (End < Text.size() && !IsSeparator(Text[End]))
		{
			++End;
		}
		FSegment Segment;
		Segment.Name = Text.substr(Pos, End - Pos);
		if (End < Text.size())
		{
			Segment.Separator = Text.substr(End, 1);
		}
		Pos = End + (End < Text.size() ? 1 : 0);

		if (Segment.Name == u".")
		{
			continue;
		}
		if (Segment.Name == u"..")
		{
			// Empty segments left by doubled separators do not count as folders to step out of.
			while (!Kept.empty() && Kept.back().Name.empty())
			{
				Kept.pop_back();
			}
			if (Kept.empty() || Kept.back().Name == u"..")
			{
				return false;
			}
			Kept.pop_back();
			continue;
		}
		Kept.push_back(Segment);
	}

	FPathText Result = Text.substr(0, RootLen);
	for (const FSegment& Segment : Kept)
	{
		Result += Segment.Name;
		Result += Segment.Separator;
	}
	// A trailing separator stays only where the caller wrote one.
	const bool bHadTrailingSeparator = Text.size() > RootLen && IsSeparator(Text.back());
	if (!bHadTrailingSeparator && Result.size() > RootLen && IsSeparator(Result.back()))
	{
		Result.pop_back();
	}
	InPath = ToFString(Result);
	return true;
}

void FPaths::RemoveDuplicateSlashes(FString& InPath)
{
	const FPathText Text = ToText(InPath);
	FPathText Result;
	Result.reserve(Text.size());
	for (const TCHAR Char : Text)
	{
		if (Char == TEXT('/') && !Result.empty() && Result.back() == TEXT('/'))
		{
			continue;
		}
		Result.push_back(Char);
	}
	if (Result.size() != Text.size())
	{
		InPath = ToFString(Result);
	}
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	return ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString Full = IsRelative(InPath) ? (BasePath / InPath) : InPath;
	NormalizeFilename(Full);
	RemoveDuplicateSlashes(Full);
	// A ".." above the root cannot be resolved as text; the path is then kept as written.
	CollapseRelativeDirectories(Full);
	return Full;
}

FString FPaths::GetPath(const FString& InPath)
{
	const FPathText Text = ToText(InPath);
	const size_t Separator = FindLastSeparator(Text);
	return Separator == FPathText::npos ? FString() : ToFString(Text.substr(0, Separator));
}

FString FPaths::GetCleanFilename(const FString& InPath)
{
	const FPathText Text = ToText(InPath);
	const size_t Separator = FindLastSeparator(Text);
	return Separator == FPathText::npos ? InPath : ToFString(Text.substr(Separator + 1));
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	FPathText Text = ToText(bRemovePath ? GetCleanFilename(InPath) : InPath);
	const size_t Dot = Text.rfind(TEXT('.'));
	const size_t Separator = FindLastSeparator(Text);
	if (Dot != FPathText::npos && (Separator == FPathText::npos || Dot > Separator))
	{
		Text.resize(Dot);
	}
	return ToFString(Text);
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	const FPathText Clean = ToText(GetCleanFilename(InPath));
	const size_t Dot = Clean.rfind(TEXT('.'));
	if (Dot == FPathText::npos)
	{
		return FString();
	}
	return ToFString(Clean.substr(bIncludeDot ? Dot : Dot + 1));
}

bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	const FString Target = ConvertRelativePathToFull(InPath);
	// RelativeTo names a file; its folder is what the result is relative to.
	const FString Source = GetPath(ConvertRelativePathToFull(FString(InRelativeTo)));

	std::vector<FPathText> TargetSegments = SplitSegments(ToText(Target));
	std::vector<FPathText> SourceSegments = SplitSegments(ToText(Source));

	auto IsDrive = [](const std::vector<FPathText>& Segments)
	{
		return !Segments.empty() && Segments[0].size() == 2 && IsAsciiLetter(Segments[0][0]) && Segments[0][1] == TEXT(':');
	};
	if (IsDrive(TargetSegments) && IsDrive(SourceSegments) && FoldAscii(TargetSegments[0][0]) != FoldAscii(SourceSegments[0][0]))
	{
		return false;
	}

	size_t Common = 0;
	while (Common < TargetSegments.size() && Common < SourceSegments.size() && EqualsIgnoringCase(TargetSegments[Common], SourceSegments[Common]))
	{
		++Common;
	}

	FPathText Result;
	for (size_t Index = Common; Index < SourceSegments.size(); ++Index)
	{
		Result += u"../";
	}
	for (size_t Index = Common; Index < TargetSegments.size(); ++Index)
	{
		Result += TargetSegments[Index];
		if (Index + 1 < TargetSegments.size())
		{
			Result += u"/";
		}
	}
	InPath = ToFString(Result);
	return true;
}

bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	FString FullA = ConvertRelativePathToFull(PathA);
	FString FullB = ConvertRelativePathToFull(PathB);
	NormalizeDirectoryName(FullA);
	NormalizeDirectoryName(FullB);
	return EqualsIgnoringCase(ToText(FullA), ToText(FullB));
}

FString FPaths::CombineInternal(const TCHAR** Parts, int32 NumParts)
{
	check(Parts != nullptr && NumParts > 0);
	FString Result = Parts[0];
	for (int32 Index = 1; Index < NumParts; ++Index)
	{
		Result /= Parts[Index];
	}
	return Result;
}

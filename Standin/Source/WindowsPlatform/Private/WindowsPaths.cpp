#include "WindowsPaths.h"

#include "Containers/StringConv.h"
#include "Standin/StandinReparsePoints.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
	/** Where a placeholder's tag is kept: eight hexadecimal digits. */
	const char* const PlaceholderAttribute = "user.standin.reparse-tag";

	/** The length of the working folder in UTF-16 units, as Windows counts it in front of a relative path. */
	size_t WorkingFolderLength()
	{
		char Buffer[4096];
		if (getcwd(Buffer, sizeof(Buffer)) == nullptr)
		{
			return 0;
		}
		return size_t(FUTF8ToTCHAR(Buffer).Length());
	}

	/** A "." or ".." segment, or a "/", in a long-form path (which Windows passes on unchanged). */
	bool HasLiteralDotsOrSlashes(const std::u16string& Rest)
	{
		size_t Start = 0;
		for (;;)
		{
			const size_t End = Rest.find(u'\\', Start);
			const std::u16string Segment = Rest.substr(Start, End == std::u16string::npos ? std::u16string::npos : End - Start);
			if (Segment == u"." || Segment == u".." || Segment.find(u'/') != std::u16string::npos)
			{
				return true;
			}
			if (End == std::u16string::npos)
			{
				return false;
			}
			Start = End + 1;
		}
	}

	std::string ToUtf8WithSlashes(const std::u16string& Text)
	{
		std::string Path(FTCHARToUTF8(Text.c_str()).Get());
		for (char& Char : Path)
		{
			if (Char == '\\')
			{
				Char = '/';
			}
		}
		return Path;
	}
}

namespace StandinWindowsPaths
{
	bool ToLinux(LPCWSTR FileName, std::string& OutPath, DWORD& OutError)
	{
		const std::u16string Text(FileName);
		const std::u16string LongPrefix = u"\\\\?\\";
		if (Text.compare(0, LongPrefix.size(), LongPrefix) == 0)
		{
			std::u16string Rest = Text.substr(LongPrefix.size());
			const std::u16string UncPrefix = u"UNC\\";
			const bool bUnc = Rest.compare(0, UncPrefix.size(), UncPrefix) == 0;
			if (bUnc)
			{
				Rest = Rest.substr(UncPrefix.size());
			}
			if (Rest.empty() || HasLiteralDotsOrSlashes(Rest))
			{
				OutError = ERROR_INVALID_NAME;
				return false;
			}
			OutPath = (bUnc ? std::string("//") : std::string()) + ToUtf8WithSlashes(Rest);
			return true;
		}
		const bool bRelative = Text.empty() || (Text[0] != u'/' && Text[0] != u'\\');
		const size_t FullLength = Text.size() + (bRelative ? WorkingFolderLength() + 1 : 0);
		if (FullLength >= MAX_PATH)
		{
			OutError = ERROR_PATH_NOT_FOUND;
			return false;
		}
		OutPath = ToUtf8WithSlashes(Text);
		return true;
	}

	DWORD MissingError(const std::string& Path)
	{
		const size_t Slash = Path.find_last_of('/');
		if (Slash == std::string::npos)
		{
			return ERROR_FILE_NOT_FOUND;
		}
		struct stat Info;
		const std::string Folder = Slash == 0 ? std::string("/") : Path.substr(0, Slash);
		return (stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
	}

	DWORD AttributesOf(const std::string& Path, const struct stat& Info, DWORD& OutReparseTag)
	{
		OutReparseTag = 0;
		if (S_ISLNK(Info.st_mode))
		{
			struct stat Target;
			const bool bFolder = stat(Path.c_str(), &Target) == 0 && S_ISDIR(Target.st_mode);
			OutReparseTag = bFolder ? IO_REPARSE_TAG_MOUNT_POINT : IO_REPARSE_TAG_SYMLINK;
			return FILE_ATTRIBUTE_REPARSE_POINT | (bFolder ? FILE_ATTRIBUTE_DIRECTORY : 0u);
		}
		char TagText[16] = {};
		const ssize_t TagLength = getxattr(Path.c_str(), PlaceholderAttribute, TagText, sizeof(TagText) - 1);
		unsigned int Tag = 0;
		if (TagLength > 0 && std::sscanf(TagText, "%8x", &Tag) == 1)
		{
			OutReparseTag = DWORD(Tag);
		}
		const DWORD Reparse = OutReparseTag != 0 ? DWORD(FILE_ATTRIBUTE_REPARSE_POINT) : 0u;
		if (S_ISDIR(Info.st_mode))
		{
			return FILE_ATTRIBUTE_DIRECTORY | Reparse;
		}
		const bool bReadOnly = (Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
		if (bReadOnly)
		{
			return FILE_ATTRIBUTE_READONLY | Reparse;
		}
		// FILE_ATTRIBUTE_NORMAL stands only alone.
		return Reparse != 0 ? Reparse : DWORD(FILE_ATTRIBUTE_NORMAL);
	}
}

bool StandinReparsePoints::MarkPlaceholder(const FString& Path, uint32 Tag)
{
	if (Tag == 0 || IsReparseTagNameSurrogate(Tag) != 0)
	{
		return false;
	}
	const std::string Native(FTCHARToUTF8(*Path).Get());
	struct stat Info;
	if (lstat(Native.c_str(), &Info) != 0 || S_ISLNK(Info.st_mode))
	{
		return false;
	}
	char TagText[16];
	std::snprintf(TagText, sizeof(TagText), "%08x", unsigned(Tag));
	return setxattr(Native.c_str(), PlaceholderAttribute, TagText, std::strlen(TagText), 0) == 0;
}

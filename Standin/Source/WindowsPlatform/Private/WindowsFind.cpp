#include "windows.h"
#include "WindowsPaths.h"

#include "Containers/StringConv.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace
{
	/** One listed entry, taken when the listing starts (as NTFS hands out a folder's entries from its index). */
	struct FFindEntry
	{
		std::u16string Name;
		DWORD Attributes = 0;
		DWORD ReparseTag = 0;
		uint64 Size = 0;
		FILETIME WriteTime = {};
	};

	/** One listing from FindFirstFileW: its entries and the next one to hand out. */
	struct FFindRecord
	{
		std::vector<FFindEntry> Entries;
		size_t Next = 0;
	};

	/** The listings handed out and not yet closed, so FindNextFileW and FindClose can refuse anything else. */
	struct FFindTable
	{
		std::mutex Mutex;
		std::unordered_set<FFindRecord*> Records;
	};

	FFindTable& GetFindTable()
	{
		static FFindTable* Table = new FFindTable();
		return *Table;
	}

	char16_t FoldAscii(char16_t Char)
	{
		return (Char >= u'A' && Char <= u'Z') ? char16_t(Char - u'A' + u'a') : Char;
	}

	/** "*" any run, "?" one character, everything else itself ignoring ASCII case. */
	bool MatchesPattern(const std::u16string& Name, const std::u16string& Pattern)
	{
		size_t NamePos = 0;
		size_t PatternPos = 0;
		size_t StarPos = std::u16string::npos;
		size_t StarNamePos = 0;
		while (NamePos < Name.size())
		{
			if (PatternPos < Pattern.size() && Pattern[PatternPos] == u'*')
			{
				StarPos = PatternPos++;
				StarNamePos = NamePos;
			}
			else if (PatternPos < Pattern.size() && (Pattern[PatternPos] == u'?' || FoldAscii(Pattern[PatternPos]) == FoldAscii(Name[NamePos])))
			{
				++PatternPos;
				++NamePos;
			}
			else if (StarPos != std::u16string::npos)
			{
				PatternPos = StarPos + 1;
				NamePos = ++StarNamePos;
			}
			else
			{
				return false;
			}
		}
		while (PatternPos < Pattern.size() && Pattern[PatternPos] == u'*')
		{
			++PatternPos;
		}
		return PatternPos == Pattern.size();
	}

	/** Names in case-folded order, ties broken by the exact code units. */
	bool NameLess(const FFindEntry& A, const FFindEntry& B)
	{
		const size_t Common = std::min(A.Name.size(), B.Name.size());
		for (size_t Index = 0; Index < Common; ++Index)
		{
			const char16_t FoldedA = FoldAscii(A.Name[Index]);
			const char16_t FoldedB = FoldAscii(B.Name[Index]);
			if (FoldedA != FoldedB)
			{
				return FoldedA < FoldedB;
			}
		}
		return A.Name.size() != B.Name.size() ? A.Name.size() < B.Name.size() : A.Name < B.Name;
	}

	/** A Linux time as Windows' 100-nanosecond intervals since 1601-01-01. */
	FILETIME ToFileTime(const struct timespec& Time)
	{
		const uint64 SecondsFrom1601To1970 = 11644473600ULL;
		const uint64 Intervals = (uint64(Time.tv_sec) + SecondsFrom1601To1970) * 10000000ULL + uint64(Time.tv_nsec) / 100ULL;
		return FILETIME{ DWORD(Intervals & 0xFFFFFFFFULL), DWORD(Intervals >> 32) };
	}

	/** The entry for what is at Path, listed as Name; false when nothing is there. */
	bool MakeEntry(const std::string& Path, const std::u16string& Name, FFindEntry& OutEntry)
	{
		struct stat Info;
		if (lstat(Path.c_str(), &Info) != 0)
		{
			return false;
		}
		OutEntry.Name = Name.substr(0, MAX_PATH - 1);
		OutEntry.Attributes = StandinWindowsPaths::AttributesOf(Path, Info, OutEntry.ReparseTag);
		OutEntry.Size = S_ISREG(Info.st_mode) ? uint64(Info.st_size) : 0;
		OutEntry.WriteTime = ToFileTime(Info.st_mtim);
		return true;
	}

	void Fill(const FFindEntry& Entry, LPWIN32_FIND_DATAW Data)
	{
		*Data = WIN32_FIND_DATAW{};
		Data->dwFileAttributes = Entry.Attributes;
		Data->ftCreationTime = Entry.WriteTime;
		Data->ftLastAccessTime = Entry.WriteTime;
		Data->ftLastWriteTime = Entry.WriteTime;
		Data->nFileSizeHigh = DWORD(Entry.Size >> 32);
		Data->nFileSizeLow = DWORD(Entry.Size & 0xFFFFFFFFULL);
		Data->dwReserved0 = (Entry.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Entry.ReparseTag : 0;
		std::copy(Entry.Name.begin(), Entry.Name.end(), Data->cFileName);
	}

	HANDLE FailFind(DWORD ErrorCode)
	{
		SetLastError(ErrorCode);
		return INVALID_HANDLE_VALUE;
	}

	/** Lists Folder's entries that match Pattern, "." and ".." first (the root has neither); an error code or 0. */
	DWORD ListFolder(const std::string& Folder, const std::u16string& Pattern, std::vector<FFindEntry>& OutEntries)
	{
		DIR* const Dir = opendir(Folder.c_str());
		if (Dir == nullptr)
		{
			if (errno != ENOENT && errno != ENOTDIR)
			{
				return ERROR_ACCESS_DENIED;
			}
			// Windows tells a listing of a file ("file\*") from a path that goes through one or through nothing.
			struct stat Info;
			return (errno == ENOTDIR && stat(Folder.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode)) ? DWORD(ERROR_DIRECTORY) : DWORD(ERROR_PATH_NOT_FOUND);
		}
		std::vector<FFindEntry> Dots;
		for (;;)
		{
			const dirent* Found = readdir(Dir);
			if (Found == nullptr)
			{
				break;
			}
			const std::string NativeName(Found->d_name);
			const bool bDot = NativeName == "." || NativeName == "..";
			const std::u16string Name(FUTF8ToTCHAR(NativeName.c_str()).Get());
			FFindEntry Entry;
			if ((bDot && Folder == "/") || !MatchesPattern(Name, Pattern) || !MakeEntry(Folder + "/" + NativeName, Name, Entry))
			{
				continue;
			}
			(bDot ? Dots : OutEntries).push_back(Entry);
		}
		closedir(Dir);
		std::sort(Dots.begin(), Dots.end(), NameLess);
		std::sort(OutEntries.begin(), OutEntries.end(), NameLess);
		OutEntries.insert(OutEntries.begin(), Dots.begin(), Dots.end());
		return OutEntries.empty() ? DWORD(ERROR_FILE_NOT_FOUND) : 0;
	}
}

HANDLE WINAPI FindFirstFileW(LPCWSTR FileName, LPWIN32_FIND_DATAW FindFileData)
{
	if (FileName == nullptr || FileName[0] == 0 || FindFileData == nullptr)
	{
		return FailFind(ERROR_INVALID_PARAMETER);
	}
	std::string Path;
	DWORD PathError = 0;
	if (!StandinWindowsPaths::ToLinux(FileName, Path, PathError))
	{
		return FailFind(PathError);
	}
	const size_t Slash = Path.find_last_of('/');
	const std::string Folder = Slash == std::string::npos ? std::string(".") : (Slash == 0 ? std::string("/") : Path.substr(0, Slash));
	const std::u16string Last(FUTF8ToTCHAR(Slash == std::string::npos ? Path.c_str() : Path.c_str() + Slash + 1).Get());
	if (Last.empty())
	{
		return FailFind(ERROR_FILE_NOT_FOUND);
	}

	FFindRecord* const Record = new FFindRecord();
	if (Last.find_first_of(u"*?") == std::u16string::npos)
	{
		FFindEntry Entry;
		if (!MakeEntry(Path, Last, Entry))
		{
			delete Record;
			return FailFind(errno == ENOENT ? StandinWindowsPaths::MissingError(Path) : ERROR_PATH_NOT_FOUND);
		}
		Record->Entries.push_back(Entry);
	}
	else if (const DWORD ListError = ListFolder(Folder, Last, Record->Entries))
	{
		delete Record;
		return FailFind(ListError);
	}

	Fill(Record->Entries[0], FindFileData);
	Record->Next = 1;
	FFindTable& Table = GetFindTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	Table.Records.insert(Record);
	SetLastError(ERROR_SUCCESS);
	return Record;
}

BOOL WINAPI FindNextFileW(HANDLE FindFile, LPWIN32_FIND_DATAW FindFileData)
{
	FFindTable& Table = GetFindTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	FFindRecord* const Record = static_cast<FFindRecord*>(FindFile);
	if (FindFile == INVALID_HANDLE_VALUE || Table.Records.count(Record) == 0)
	{
		SetLastError(ERROR_INVALID_HANDLE);
		return FALSE;
	}
	if (FindFileData == nullptr)
	{
		SetLastError(ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	if (Record->Next >= Record->Entries.size())
	{
		SetLastError(ERROR_NO_MORE_FILES);
		return FALSE;
	}
	Fill(Record->Entries[Record->Next++], FindFileData);
	return TRUE;
}

BOOL WINAPI FindClose(HANDLE FindFile)
{
	FFindTable& Table = GetFindTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	FFindRecord* const Record = static_cast<FFindRecord*>(FindFile);
	if (FindFile == INVALID_HANDLE_VALUE || Table.Records.erase(Record) == 0)
	{
		SetLastError(ERROR_INVALID_HANDLE);
		return FALSE;
	}
	delete Record;
	return TRUE;
}

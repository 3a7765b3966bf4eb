// The archive reader over libarchive: opening files and volume sets, walking entries, reading their data.

#include "Archive/KolvexArchiveReader.h"

#include "Containers/StringConv.h"

THIRD_PARTY_INCLUDES_START
#include <archive.h>
#include <archive_entry.h>
THIRD_PARTY_INCLUDES_END
#include <errno.h>

namespace KolvexArchiveReaderPrivate
{
	static FString FromUtf8(const char* Text)
	{
		return Text != nullptr ? FString(UTF8_TO_TCHAR(Text)) : FString();
	}
}

FKolvexArchiveReader::FKolvexArchiveReader(const TArray<FString>& VolumePaths)
{
	Buffer.SetNumUninitialized(BlockSize);

	Archive = archive_read_new();
	if (Archive == nullptr)
	{
		Status = EKolvexArchiveStatus::Failed;
		return;
	}

	archive_read_support_filter_gzip(Archive);
	archive_read_support_filter_bzip2(Archive);
	archive_read_support_filter_xz(Archive);
	archive_read_support_filter_lzma(Archive);

	// No raw format: a lone compressed file that holds no tar is not an archive we accept.
	archive_read_support_format_7zip(Archive);
	archive_read_support_format_zip(Archive);
	archive_read_support_format_rar(Archive);
	archive_read_support_format_rar5(Archive);
	archive_read_support_format_tar(Archive);

	// Zip names without the UTF-8 flag come from Chinese Windows tools far more often than from anything else.
	archive_read_set_options(Archive, "zip:hdrcharset=CP936");

	if (VolumePaths.Num() == 0)
	{
		// libarchive would read standard input for an empty list.
		archive_set_error(Archive, EINVAL, "no archive volume given");
		Status = EKolvexArchiveStatus::Failed;
		return;
	}

#if PLATFORM_WINDOWS
	TArray<const wchar_t*> Names;
	Names.Reserve(VolumePaths.Num() + 1);
	for (const FString& Path : VolumePaths)
	{
		Names.Add(*Path);
	}
	Names.Add(nullptr);
	const int OpenResult = archive_read_open_filenames_w(Archive, Names.GetData(), BlockSize);
#else
	// Only the UTF-8 form of the volume-list open exists outside Windows; file names there are UTF-8 bytes.
	TArray<TArray<ANSICHAR>> Utf8Paths;
	Utf8Paths.Reserve(VolumePaths.Num());
	for (const FString& Path : VolumePaths)
	{
		const FTCHARToUTF8 Converted(*Path);
		TArray<ANSICHAR>& Bytes = Utf8Paths.AddDefaulted_GetRef();
		Bytes.Append(Converted.Get(), Converted.Length());
		Bytes.Add('\0');
	}
	TArray<const char*> Names;
	Names.Reserve(Utf8Paths.Num() + 1);
	for (const TArray<ANSICHAR>& Bytes : Utf8Paths)
	{
		Names.Add(Bytes.GetData());
	}
	Names.Add(nullptr);
	const int OpenResult = archive_read_open_filenames(Archive, Names.GetData(), BlockSize);
#endif

	if (OpenResult == ARCHIVE_OK)
	{
		bOpened = true;
	}
	else
	{
		// After a failed open libarchive's format pointer may be left past its table, and asking it about
		// encrypted entries then crashes (an unrecognised file, a lone model file say); the text alone decides.
		Status = Classify(false);
	}
}

FKolvexArchiveReader::~FKolvexArchiveReader()
{
	if (Archive != nullptr)
	{
		archive_read_free(Archive);
	}
}

int32 FKolvexArchiveReader::NextEntry()
{
	if (!bOpened)
	{
		return EntryFailed;
	}

	const int Result = archive_read_next_header(Archive, &Entry);
	if (Result == ARCHIVE_EOF)
	{
		Entry = nullptr;
		return EndOfArchive;
	}
	if (Result < ARCHIVE_WARN)
	{
		Entry = nullptr;
		return EntryFailed;
	}
	return EntryReady;
}

bool FKolvexArchiveReader::IsDirectory() const
{
	check(Entry != nullptr);
	return archive_entry_filetype(Entry) == AE_IFDIR;
}

bool FKolvexArchiveReader::IsEncrypted() const
{
	check(Entry != nullptr);
	return archive_entry_is_encrypted(Entry) != 0;
}

bool FKolvexArchiveReader::IsLink() const
{
	check(Entry != nullptr);
	return archive_entry_filetype(Entry) == AE_IFLNK || archive_entry_hardlink(Entry) != nullptr;
}

bool FKolvexArchiveReader::IsRegularFile() const
{
	check(Entry != nullptr);
	// A tar hard link carries the regular-file type; it is still a link.
	return archive_entry_filetype(Entry) == AE_IFREG && archive_entry_hardlink(Entry) == nullptr;
}

FString FKolvexArchiveReader::GetEntryPath() const
{
	check(Entry != nullptr);
	if (const wchar_t* Wide = archive_entry_pathname_w(Entry))
	{
		return FString(WCHAR_TO_TCHAR(Wide));
	}
	if (const char* Utf8 = archive_entry_pathname_utf8(Entry))
	{
		return KolvexArchiveReaderPrivate::FromUtf8(Utf8);
	}
	// The raw bytes, when the name cannot be converted at all: decode them as UTF-8 and let the caller judge.
	return KolvexArchiveReaderPrivate::FromUtf8(archive_entry_pathname(Entry));
}

int64 FKolvexArchiveReader::GetEntrySize() const
{
	check(Entry != nullptr);
	return archive_entry_size_is_set(Entry) ? static_cast<int64>(archive_entry_size(Entry)) : 0;
}

bool FKolvexArchiveReader::ReadData(TFunctionRef<bool(const uint8* Data, int64 Count)> Sink)
{
	if (!bOpened)
	{
		return false;
	}
	check(Entry != nullptr);

	for (;;)
	{
		const la_ssize_t Count = archive_read_data(Archive, Buffer.GetData(), Buffer.Num());
		if (Count == 0)
		{
			return true;
		}
		if (Count < 0)
		{
			return false;
		}
		if (!Sink(Buffer.GetData(), static_cast<int64>(Count)))
		{
			// The sink knows why it stopped; that is not a read error.
			return true;
		}
	}
}

EKolvexArchiveStatus FKolvexArchiveReader::ClassifyError() const
{
	return Classify(bOpened);
}

EKolvexArchiveStatus FKolvexArchiveReader::Classify(const bool bAskLibrary) const
{
	// Some encrypted 7-Zip archives fail with a text that does not mention encryption, but libarchive counts their
	// encrypted entries.
	if (bAskLibrary && Archive != nullptr && archive_read_has_encrypted_entries(Archive) >= 1)
	{
		return EKolvexArchiveStatus::Encrypted;
	}

	const FString Error = GetErrorString().ToLower();
	if (Error.Contains(TEXT("encrypt")) || Error.Contains(TEXT("password")) || Error.Contains(TEXT("passphrase")))
	{
		return EKolvexArchiveStatus::Encrypted;
	}
	if (Error.Contains(TEXT("unrecognized archive format")))
	{
		return EKolvexArchiveStatus::Unrecognized;
	}
	return EKolvexArchiveStatus::Failed;
}

FString FKolvexArchiveReader::GetErrorString() const
{
	const char* Error = Archive != nullptr ? archive_error_string(Archive) : nullptr;
	return Error != nullptr ? KolvexArchiveReaderPrivate::FromUtf8(Error) : FString(TEXT("unknown archive error"));
}

FString FKolvexArchiveReader::GetFormatName() const
{
	const char* Name = Archive != nullptr ? archive_format_name(Archive) : nullptr;
	return KolvexArchiveReaderPrivate::FromUtf8(Name);
}

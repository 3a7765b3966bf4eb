// libFuzzer target for the archive probe and the safe extractor.
//
// Each input is either raw archive bytes (the committed fixtures seed this mode) or, when it starts with "KVX1",
// a short description of entries from which the harness writes a real archive through libarchive: hostile paths,
// links, devices, big zero files and an archive inside the archive then reach the extractor's rules directly
// instead of waiting for random bytes to form a valid header.
//
// For every input the harness probes the file, extracts it into a stage ten folders deep in a private work tree,
// and stops the run (abort, so libFuzzer keeps the input) when:
//   - anything in the work tree outside the stage changed (a file added, removed, resized or rewritten), so an
//     entry that climbs out of the stage by up to ten levels is caught where it lands;
//   - a failed extraction left the stage or its ".inner" sibling behind, or returned a root;
//   - a successful one left anything under the stage that is not a plain file or folder, a root outside the stage,
//     more files than it counted, or more bytes than it counted.
// AddressSanitizer (with leak detection) watches the memory side.

#include "Archive/KolvexArchiveExtractor.h"
#include "Standin/StandinProcess.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace
{
	constexpr int Depth = 10;

	struct FWorkTree
	{
		fs::path Root;
		fs::path Deep;
		fs::path Input;
		fs::path Stage;
		fs::path Inner;
	};

	FWorkTree Work;

	/** KOLVEX_FUZZ_VERBOSE=1 prints each input's outcome. */
	bool bVerbose = false;

	[[noreturn]] void Violation(const std::string& What)
	{
		std::fprintf(stderr, "\n*** extraction invariant broken: %s\n", What.c_str());
		std::fflush(stderr);
		std::abort();
	}

	using FSnapshot = std::map<std::string, std::tuple<unsigned, long long, long long, unsigned long long>>;

	/** Every path below the work root except the stage and its sibling, with type, size, change time and inode. */
	FSnapshot Snapshot()
	{
		FSnapshot Result;
		std::error_code Error;
		for (auto It = fs::recursive_directory_iterator(Work.Root, fs::directory_options::none, Error);
			 !Error && It != fs::recursive_directory_iterator(); It.increment(Error))
		{
			const fs::path& Path = It->path();
			if (Path == Work.Stage || Path == Work.Inner)
			{
				It.disable_recursion_pending();
				continue;
			}
			struct stat Stat;
			if (lstat(Path.c_str(), &Stat) != 0)
			{
				continue;
			}
			// A folder's size and times change whenever the stage is made or removed inside it; only its
			// existence and identity count.
			const bool bFolder = S_ISDIR(Stat.st_mode);
			Result[Path.string()] = {unsigned(Stat.st_mode), bFolder ? 0LL : (long long)Stat.st_size,
				bFolder ? 0LL : (long long)Stat.st_ctim.tv_sec * 1000000000LL + Stat.st_ctim.tv_nsec,
				(unsigned long long)Stat.st_ino};
		}
		return Result;
	}

	void ExpectSameTree(const FSnapshot& Before, const FSnapshot& After)
	{
		for (const auto& [Path, Facts] : After)
		{
			const auto Found = Before.find(Path);
			if (Found == Before.end())
			{
				Violation("written outside the stage: " + Path);
			}
			if (Found->second != Facts)
			{
				Violation("changed outside the stage: " + Path);
			}
		}
		for (const auto& [Path, Facts] : Before)
		{
			if (After.find(Path) == After.end())
			{
				Violation("removed outside the stage: " + Path);
			}
		}
	}

	std::string Utf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	// ---- structured inputs ------------------------------------------------------------------------------------

	/** Entry sizes a size byte picks from; 255 alone picks one byte over the least size limit. */
	const long long Sizes[] = {0, 1, 17, 4096, 70000, 262145, 1 << 20};
	constexpr long long OverLimit = 33554433;

	bool WriteData(struct archive* Writer, long long Size, const std::string& Text)
	{
		if (!Text.empty() && archive_write_data(Writer, Text.data(), Text.size()) != (la_ssize_t)Text.size())
		{
			return false;
		}
		static std::vector<char> Zeros(1 << 20, 0);
		while (Size > 0)
		{
			const long long Count = Size < (long long)Zeros.size() ? Size : (long long)Zeros.size();
			if (archive_write_data(Writer, Zeros.data(), Count) != Count)
			{
				return false;
			}
			Size -= Count;
		}
		return true;
	}

	/** A small zip holding one file at Path, written to memory, for an archive inside the archive. */
	std::string MakeInnerZip(const std::string& Path)
	{
		std::vector<char> Buffer(64 * 1024);
		size_t Used = 0;
		struct archive* Writer = archive_write_new();
		archive_write_set_format_zip(Writer);
		std::string Result;
		if (archive_write_open_memory(Writer, Buffer.data(), Buffer.size(), &Used) == ARCHIVE_OK)
		{
			struct archive_entry* Entry = archive_entry_new();
			archive_entry_set_pathname(Entry, Path.c_str());
			archive_entry_set_filetype(Entry, AE_IFREG);
			archive_entry_set_perm(Entry, 0644);
			archive_entry_set_size(Entry, 5);
			if (archive_write_header(Writer, Entry) == ARCHIVE_OK)
			{
				archive_write_data(Writer, "inner", 5);
			}
			archive_entry_free(Entry);
			archive_write_close(Writer);
			Result.assign(Buffer.data(), Used);
		}
		archive_write_free(Writer);
		return Result;
	}

	/**
	 * "KVX1", one format byte, then records: a kind byte, a size byte and a path up to "\n" (a "\t" in it starts
	 * a link target). Writes the archive to the input file; false when libarchive refuses the description.
	 */
	bool WriteStructured(const uint8_t* Data, size_t Size)
	{
		if (Size < 5)
		{
			return false;
		}
		const uint8_t FormatByte = Data[4];
		struct archive* Writer = archive_write_new();
		switch (FormatByte % 5)
		{
		case 0: archive_write_add_filter_gzip(Writer); archive_write_set_format_pax_restricted(Writer); break;
		case 1: archive_write_set_format_zip(Writer); break;
		case 2: archive_write_set_format_gnutar(Writer); break;
		case 3: archive_write_set_format_7zip(Writer); break;
		default: archive_write_add_filter_xz(Writer); archive_write_set_format_ustar(Writer); break;
		}
		bool bOk = archive_write_open_filename(Writer, Work.Input.c_str()) == ARCHIVE_OK;

		size_t At = 5;
		int Records = 0;
		while (bOk && At + 2 <= Size && Records < 64)
		{
			const uint8_t Kind = Data[At] % 7;
			const long long Bytes = Data[At + 1] == 255 ? OverLimit : Sizes[Data[At + 1] % 7];
			At += 2;
			const uint8_t* End = static_cast<const uint8_t*>(std::memchr(Data + At, '\n', Size - At));
			const size_t Len = End ? size_t(End - (Data + At)) : Size - At;
			std::string Line(reinterpret_cast<const char*>(Data + At), Len);
			At += Len + (End ? 1 : 0);
			++Records;

			std::string Target;
			const size_t Tab = Line.find('\t');
			if (Tab != std::string::npos)
			{
				Target = Line.substr(Tab + 1);
				Line.resize(Tab);
			}
			if (Line.empty())
			{
				continue;
			}

			std::string Text;
			struct archive_entry* Entry = archive_entry_new();
			archive_entry_set_pathname(Entry, Line.c_str());
			archive_entry_set_perm(Entry, 0644);
			long long Length = 0;
			switch (Kind)
			{
			case 0: archive_entry_set_filetype(Entry, AE_IFREG); Length = Bytes; break;
			case 1: archive_entry_set_filetype(Entry, AE_IFDIR); break;
			case 2: archive_entry_set_filetype(Entry, AE_IFLNK); archive_entry_set_symlink(Entry, Target.empty() ? "../../x" : Target.c_str()); break;
			case 3: archive_entry_set_filetype(Entry, AE_IFREG); archive_entry_set_hardlink(Entry, Target.empty() ? Line.c_str() : Target.c_str()); break;
			case 4: archive_entry_set_filetype(Entry, AE_IFIFO); break;
			case 5: archive_entry_set_filetype(Entry, AE_IFCHR); break;
			default:
				Text = MakeInnerZip(Target.empty() ? "Content/inner.txt" : Target);
				archive_entry_set_filetype(Entry, AE_IFREG);
				break;
			}
			archive_entry_set_size(Entry, Length + (long long)Text.size());
			const int Header = archive_write_header(Writer, Entry);
			archive_entry_free(Entry);
			if (Header < ARCHIVE_WARN)
			{
				bOk = false;
				break;
			}
			if (Length + (long long)Text.size() > 0)
			{
				bOk = WriteData(Writer, Length, Text);
			}
		}
		bOk = archive_write_close(Writer) == ARCHIVE_OK && bOk;
		archive_write_free(Writer);
		return bOk;
	}

	bool WriteRaw(const uint8_t* Data, size_t Size)
	{
		FILE* File = std::fopen(Work.Input.c_str(), "wb");
		if (File == nullptr)
		{
			return false;
		}
		const bool bOk = std::fwrite(Data, 1, Size, File) == Size;
		return std::fclose(File) == 0 && bOk;
	}

	// ---- checks after one run --------------------------------------------------------------------------------

	void CheckStage(const FKolvexExtractResult& Result)
	{
		std::error_code Error;
		if (Result.Error != EKolvexExtractError::None)
		{
			if (fs::symlink_status(Work.Stage, Error).type() != fs::file_type::not_found)
			{
				Violation("a failed extraction left its stage behind (" + Utf8(Result.Detail) + ")");
			}
			if (fs::symlink_status(Work.Inner, Error).type() != fs::file_type::not_found)
			{
				Violation("a failed extraction left the .inner folder behind");
			}
			if (!Result.Root.IsEmpty())
			{
				Violation("a failed extraction named a root");
			}
			return;
		}

		if (fs::symlink_status(Work.Inner, Error).type() != fs::file_type::not_found)
		{
			Violation("a successful extraction left the .inner folder behind");
		}
		const std::string Stage = Work.Stage.string();
		const std::string Root = Utf8(Result.Root);
		if (Root != Stage && Root.rfind(Stage + "/", 0) != 0)
		{
			Violation("root outside the stage: " + Root);
		}
		long long Files = 0;
		long long Bytes = 0;
		for (auto It = fs::recursive_directory_iterator(Work.Stage, Error);
			 !Error && It != fs::recursive_directory_iterator(); It.increment(Error))
		{
			const fs::file_status Status = It->symlink_status();
			if (fs::is_regular_file(Status))
			{
				++Files;
				Bytes += (long long)It->file_size();
			}
			else if (!fs::is_directory(Status))
			{
				Violation("not a plain file or folder under the stage: " + It->path().string());
			}
		}
		if (Error)
		{
			Violation("the stage of a successful extraction cannot be listed");
		}
		if (Files > Result.FileCount || Bytes > Result.TotalBytes)
		{
			Violation("more on disk than counted: " + std::to_string(Files) + " files, " + std::to_string(Bytes) +
				" bytes against " + std::to_string(Result.FileCount) + " and " + std::to_string(Result.TotalBytes));
		}
	}
}

extern "C" int LLVMFuzzerInitialize(int* ArgC, char*** ArgV)
{
	StandinProcess::Initialize(*ArgC, *ArgV);
	const char* Verbose = std::getenv("KOLVEX_FUZZ_VERBOSE");
	bVerbose = Verbose != nullptr && std::strcmp(Verbose, "1") == 0;

	const char* Base = std::getenv("KOLVEX_FUZZ_WORK");
	fs::path Root = Base != nullptr && Base[0] != 0 ? fs::path(Base) : fs::temp_directory_path();
	Work.Root = Root / ("kolvex-fuzz-" + std::to_string(getpid()));
	fs::remove_all(Work.Root);
	fs::path Deep = Work.Root;
	for (int Level = 0; Level < Depth; ++Level)
	{
		Deep /= "d" + std::to_string(Level);
		fs::create_directories(Deep);
		// A file at every level, so one that is overwritten, not only one that is added, is caught as well.
		FILE* Sentinel = std::fopen((Deep / "sentinel.txt").c_str(), "wb");
		if (Sentinel != nullptr)
		{
			std::fputs("sentinel\n", Sentinel);
			std::fclose(Sentinel);
		}
	}
	Work.Deep = Deep;
	Work.Input = Deep / "input.bin";
	Work.Stage = Deep / "stage";
	Work.Inner = Deep / "stage.inner";
	std::atexit([]() { std::error_code Error; fs::remove_all(Work.Root, Error); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	std::error_code Error;
	fs::remove(Work.Input, Error);

	const bool bStructured = Size >= 4 && std::memcmp(Data, "KVX1", 4) == 0;
	const bool bWritten = bStructured ? WriteStructured(Data, Size) : WriteRaw(Data, Size);
	if (!bWritten)
	{
		fs::remove(Work.Input, Error);
		return -1;
	}

	const FSnapshot Before = Snapshot();
	const FString Input = UTF8_TO_TCHAR(Work.Input.c_str());
	const FString Stage = UTF8_TO_TCHAR(Work.Stage.c_str());

	const FKolvexArchiveProbe Probe = FKolvexArchiveExtractor::Probe({Input});
	if (Probe.Status != EKolvexArchiveStatus::Ok && Probe.Entries.Num() != 0)
	{
		Violation("a failed probe listed entries");
	}

	const FKolvexExtractResult Result = FKolvexArchiveExtractor::Extract({Input}, Stage, 0);
	if (bVerbose)
	{
		// For replaying one input by hand: what the probe and the extraction made of it.
		std::fprintf(stderr, "probe %d (%d entries, %s); extract error %d status %d files %d bytes %lld detail '%s'\n",
			int(Probe.Status), Probe.Entries.Num(), Utf8(Probe.Format).c_str(), int(Result.Error),
			int(Result.ArchiveStatus), Result.FileCount, (long long)Result.TotalBytes, Utf8(Result.Detail).c_str());
	}
	CheckStage(Result);
	ExpectSameTree(Before, Snapshot());

	fs::remove_all(Work.Stage, Error);
	fs::remove_all(Work.Inner, Error);
	fs::remove(Work.Input, Error);
	return 0;
}

#include "Standin/StandinLog.h"

#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "GenericPlatform/GenericPlatformOutputDevices.h"
#include "Logging/StandinLogPrivate.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
	typedef TFunction<void(const TCHAR*, ELogVerbosity::Type, const FString&)> FListener;
	typedef TFunction<void(const FString&)> FFatalListener;

	/** Writes all of Bytes, retrying short writes and interruptions. */
	bool WriteAll(int FileDescriptor, const char* Bytes, SIZE_T Count)
	{
		while (Count > 0)
		{
			const ssize_t Written = ::write(FileDescriptor, Bytes, Count);
			if (Written < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return false;
			}
			Bytes += Written;
			Count -= SIZE_T(Written);
		}
		return true;
	}

	/** Creates every missing folder above the file at Path. */
	void MakeParentFolders(const std::string& Path)
	{
		for (SIZE_T Slash = Path.find('/', 1); Slash != std::string::npos; Slash = Path.find('/', Slash + 1))
		{
			::mkdir(Path.substr(0, Slash).c_str(), 0755);
		}
	}

	/** "<name>_<Attempt>.<ext>" of Path; Path itself for the first attempt. */
	std::string CandidatePath(const std::string& Path, int32 Attempt)
	{
		if (Attempt <= 1)
		{
			return Path;
		}
		const SIZE_T Slash = Path.rfind('/');
		const SIZE_T Dot = Path.rfind('.');
		const bool bHasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1);
		const std::string Base = bHasExtension ? Path.substr(0, Dot) : Path;
		const std::string Extension = bHasExtension ? Path.substr(Dot) : std::string();
		return Base + "_" + std::to_string(Attempt) + Extension;
	}

	/** The process-wide log output. Never destroyed: static destructors elsewhere may still log. */
	class FLogOutput
	{
	public:
		static FLogOutput& Get()
		{
			static FLogOutput* Output = new FLogOutput();
			return *Output;
		}

		bool SetFile(const FString& AbsolutePath)
		{
			const std::string Path(FTCHARToUTF8(*AbsolutePath).Get());
			if (Path.empty())
			{
				return false;
			}
			MakeParentFolders(Path);
			for (int32 Attempt = 1; Attempt <= 64; ++Attempt)
			{
				const std::string Candidate = CandidatePath(Path, Attempt);
				// Open without truncating: the file may be another process's live log until the lock says otherwise.
				const int FileDescriptor = ::open(Candidate.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
				if (FileDescriptor < 0)
				{
					return false;
				}
				if (::flock(FileDescriptor, LOCK_EX | LOCK_NB) != 0)
				{
					::close(FileDescriptor);
					continue;
				}
				if (::ftruncate(FileDescriptor, 0) != 0)
				{
					::close(FileDescriptor);
					return false;
				}
				std::lock_guard<std::mutex> Lock(WriteMutex);
				if (LogFileDescriptor >= 0)
				{
					::close(LogFileDescriptor);
				}
				LogFileDescriptor = FileDescriptor;
				LogFilePath = FString(UTF8_TO_TCHAR(Candidate.c_str()));
				// Callers keep the pointer for the life of the process, so each path is kept as well.
				StablePaths.push_back(std::make_unique<FString>(LogFilePath));
				StablePath = **StablePaths.back();
				return true;
			}
			return false;
		}

		void CloseFile()
		{
			std::lock_guard<std::mutex> Lock(WriteMutex);
			if (LogFileDescriptor >= 0)
			{
				::close(LogFileDescriptor);
				LogFileDescriptor = -1;
			}
			LogFilePath.Empty();
			StablePath = TEXT("");
		}

		FString GetFile()
		{
			std::lock_guard<std::mutex> Lock(WriteMutex);
			return LogFilePath;
		}

		const TCHAR* GetStableFile()
		{
			std::lock_guard<std::mutex> Lock(WriteMutex);
			return StablePath;
		}

		void SetEchoToStdout(bool bToStdout)
		{
			std::lock_guard<std::mutex> Lock(WriteMutex);
			EchoFileDescriptor = bToStdout ? STDOUT_FILENO : STDERR_FILENO;
		}

		void Write(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
		{
			std::string Line = Stamp();
			if (!Category.IsNone())
			{
				Line += FTCHARToUTF8(*Category.ToString()).Get();
				Line += ": ";
			}
			const ELogVerbosity::Type Level = ELogVerbosity::Type(Verbosity & ELogVerbosity::VerbosityMask);
			if (Level != ELogVerbosity::Log)
			{
				Line += FTCHARToUTF8(ToString(Level)).Get();
				Line += ": ";
			}
			if (Message)
			{
				const FTCHARToUTF8 Converted(Message);
				Line.append(Converted.Get(), SIZE_T(Converted.Length()));
			}

			std::lock_guard<std::mutex> Lock(WriteMutex);
			// Standard streams may hold text written through stdio (GoogleTest's); keep the order readable.
			std::fflush(EchoFileDescriptor == STDOUT_FILENO ? stdout : stderr);
			Line += '\n';
			WriteAll(EchoFileDescriptor, Line.data(), Line.size());
			if (LogFileDescriptor >= 0)
			{
				Line.back() = '\r';
				Line += '\n';
				WriteAll(LogFileDescriptor, Line.data(), Line.size());
			}
		}

		void Flush()
		{
			std::lock_guard<std::mutex> Lock(WriteMutex);
			std::fflush(stdout);
			std::fflush(stderr);
		}

		int32 AddListener(FListener&& Listener)
		{
			std::shared_ptr<FListenerEntry> Entry = std::make_shared<FListenerEntry>();
			Entry->Handle = NextHandle++;
			Entry->Function = MoveTemp(Listener);
			std::lock_guard<std::mutex> Lock(ListenerMutex);
			Listeners.push_back(Entry);
			return Entry->Handle;
		}

		void RemoveListener(int32 Handle)
		{
			std::unique_lock<std::mutex> Lock(ListenerMutex);
			std::shared_ptr<FListenerEntry> Removed;
			for (auto It = Listeners.begin(); It != Listeners.end(); ++It)
			{
				if ((*It)->Handle == Handle)
				{
					Removed = *It;
					Listeners.erase(It);
					break;
				}
			}
			if (!Removed)
			{
				return;
			}
			Removed->bRemoved = true;
			// Wait for calls in progress on other threads; calls of this listener further up this thread's own stack
			// (a listener removing itself) cannot finish before we return, so they are not waited for.
			int32 OwnCalls = 0;
			for (const FListenerEntry* Running : RunningOnThisThread)
			{
				OwnCalls += Running == Removed.get() ? 1 : 0;
			}
			ListenerIdle.wait(Lock, [&Removed, OwnCalls]() { return Removed->InFlight == OwnCalls; });
		}

		void Notify(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
		{
			// Listeners are called without a shared lock, so two threads' lines are heard concurrently and a listener
			// may log or add and remove listeners. The list is copied: it may change while we call.
			std::vector<std::shared_ptr<FListenerEntry>> Snapshot;
			{
				std::lock_guard<std::mutex> Lock(ListenerMutex);
				if (Listeners.empty())
				{
					return;
				}
				Snapshot = Listeners;
			}
			const FString CategoryText = Category.IsNone() ? FString() : Category.ToString();
			const FString MessageText(Message);
			const ELogVerbosity::Type Level = ELogVerbosity::Type(Verbosity & ELogVerbosity::VerbosityMask);
			for (const std::shared_ptr<FListenerEntry>& Entry : Snapshot)
			{
				{
					std::lock_guard<std::mutex> Lock(ListenerMutex);
					if (Entry->bRemoved)
					{
						continue;
					}
					++Entry->InFlight;
				}
				RunningOnThisThread.push_back(Entry.get());
				Entry->Function(*CategoryText, Level, MessageText);
				RunningOnThisThread.pop_back();
				{
					std::lock_guard<std::mutex> Lock(ListenerMutex);
					--Entry->InFlight;
				}
				ListenerIdle.notify_all();
			}
		}

		int32 AddFatalListener(FFatalListener&& Listener)
		{
			std::lock_guard<std::mutex> Lock(FatalMutex);
			const int32 Handle = NextHandle++;
			FatalListeners.emplace_back(Handle, std::make_shared<FFatalListener>(MoveTemp(Listener)));
			return Handle;
		}

		void RemoveFatalListener(int32 Handle)
		{
			std::lock_guard<std::mutex> Lock(FatalMutex);
			for (auto It = FatalListeners.begin(); It != FatalListeners.end(); ++It)
			{
				if (It->first == Handle)
				{
					FatalListeners.erase(It);
					return;
				}
			}
		}

		void NotifyFatal(const FString& Message)
		{
			std::vector<std::pair<int32, std::shared_ptr<FFatalListener>>> Snapshot;
			{
				std::lock_guard<std::mutex> Lock(FatalMutex);
				Snapshot = FatalListeners;
			}
			for (const auto& Entry : Snapshot)
			{
				(*Entry.second)(Message);
			}
		}

	private:
		FLogOutput() = default;

		/** Lines come from any thread; the frame counter is read atomically, as the frame loop advances it. */
		static std::string Stamp()
		{
			timespec Now;
			::clock_gettime(CLOCK_REALTIME, &Now);
			tm Local;
			::localtime_r(&Now.tv_sec, &Local);
			char Buffer[64];
			std::snprintf(Buffer, sizeof(Buffer), "[%04d.%02d.%02d-%02d.%02d.%02d:%03d][%3d]",
				Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec,
				int(Now.tv_nsec / 1000000), int(__atomic_load_n(&GFrameCounter, __ATOMIC_RELAXED) % 1000));
			return Buffer;
		}

		std::mutex WriteMutex;
		int LogFileDescriptor = -1;
		int EchoFileDescriptor = STDERR_FILENO;
		FString LogFilePath;
		const TCHAR* StablePath = TEXT("");
		std::vector<std::unique_ptr<FString>> StablePaths;

		struct FListenerEntry
		{
			int32 Handle = 0;
			FListener Function;
			/** Calls in progress; guarded by ListenerMutex. */
			int32 InFlight = 0;
			bool bRemoved = false;
		};

		std::mutex ListenerMutex;
		std::condition_variable ListenerIdle;
		std::vector<std::shared_ptr<FListenerEntry>> Listeners;
		static thread_local std::vector<const FListenerEntry*> RunningOnThisThread;

		std::mutex FatalMutex;
		std::vector<std::pair<int32, std::shared_ptr<FFatalListener>>> FatalListeners;

		std::atomic<int32> NextHandle { 1 };
	};
}

thread_local std::vector<const FLogOutput::FListenerEntry*> FLogOutput::RunningOnThisThread;

namespace StandinLogPrivate
{
	void WriteLine(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
	{
		FLogOutput::Get().Write(Message, Verbosity, Category);
	}

	void NotifyListeners(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
	{
		FLogOutput::Get().Notify(Message, Verbosity, Category);
	}

	void FatalExit(const FString& Message)
	{
		FLogOutput::Get().Flush();
		FLogOutput::Get().NotifyFatal(Message);
		FLogOutput::Get().Flush();
		std::abort();
	}
}

namespace StandinLog
{
	bool SetLogFile(const FString& AbsolutePath)
	{
		return FLogOutput::Get().SetFile(AbsolutePath);
	}

	FString GetLogFile()
	{
		return FLogOutput::Get().GetFile();
	}

	void CloseLogFile()
	{
		FLogOutput::Get().CloseFile();
	}

	void SetEchoToStdout(bool bToStdout)
	{
		FLogOutput::Get().SetEchoToStdout(bToStdout);
	}

	int32 AddListener(TFunction<void(const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Message)> Listener)
	{
		return FLogOutput::Get().AddListener(MoveTemp(Listener));
	}

	void RemoveListener(int32 Handle)
	{
		FLogOutput::Get().RemoveListener(Handle);
	}

	int32 AddFatalListener(TFunction<void(const FString& Message)> Listener)
	{
		return FLogOutput::Get().AddFatalListener(MoveTemp(Listener));
	}

	void RemoveFatalListener(int32 Handle)
	{
		FLogOutput::Get().RemoveFatalListener(Handle);
	}

	void Flush()
	{
		FLogOutput::Get().Flush();
	}
}

const TCHAR* FGenericPlatformOutputDevices::GetAbsoluteLogFilename()
{
	return FLogOutput::Get().GetStableFile();
}

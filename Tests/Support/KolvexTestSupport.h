#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

#include <string>

class FQueuedThreadPool;

/** Helpers shared by the plugin's GoogleTest programs. */
namespace KolvexTestUtil
{
	/**
	 * The text as a UTF-8 std::string, every code unit kept (an inner zero too, so a comparison cannot stop short of
	 * it), for gtest comparisons and readable messages. Any thread.
	 */
	std::string ToStd(const FString& Text);

	/**
	 * A folder of its own under the system's temporary folder (a fresh mkdtemp name per object), removed with
	 * everything in it when the object goes: the one scratch folder of the plugin's tests. Files are written and read
	 * as raw bytes (or as UTF-8 text), so a test sees exactly what the code under test wrote. A write or a folder that
	 * cannot be made fails the test.
	 */
	class FTempFolder
	{
	public:
		explicit FTempFolder(const char* Prefix = "kolvex-test");
		~FTempFolder();

		FTempFolder(const FTempFolder&) = delete;
		FTempFolder& operator=(const FTempFolder&) = delete;

		/** The folder's absolute path, or Root/Relative. */
		FString Path(const std::string& Relative = std::string()) const;
		FString Path(const char* Relative) const;
		FString Path(const FString& Relative) const;

		/** Writes Bytes to Root/Relative, creating folders; returns its path. */
		FString Write(const std::string& Relative, const std::string& Bytes) const;

		/** Writes Text as UTF-8 without a BOM to Root/Relative, creating folders; returns its path. */
		FString WriteText(const FString& Relative, const FString& Text) const;

		/** Writes Bytes to Root/Relative, creating folders; returns its path. */
		FString WriteBytes(const FString& Relative, const TArray<uint8>& Bytes) const;

		/** Creates the folder Root/Relative (and its parents); returns its path. */
		FString Folder(const FString& Relative) const;

		/** Every file and folder below the folder, relative to it and sorted. */
		TArray<FString> Tree() const;

		/** The bytes of Root/Relative; empty when it cannot be read. */
		std::string Read(const std::string& Relative) const;

		/** Whether Root/Relative exists (a file or a folder). */
		bool Exists(const std::string& Relative) const;

	private:
		std::string Root;
	};
	/**
	 * The editor's exit as the engine runs it, for the object's life: the process's thread pool is replaced by one of
	 * its own, which DestroyPool destroys as the engine's exit does before any module shuts down (work that has not
	 * started is abandoned and its future is never ready, work under way finishes, work asked for later is abandoned
	 * at once). The process's pool comes back when the object goes. Game thread.
	 */
	class FEngineExitPool
	{
	public:
		FEngineExitPool();
		~FEngineExitPool();
		FEngineExitPool(const FEngineExitPool&) = delete;
		FEngineExitPool& operator=(const FEngineExitPool&) = delete;

		void DestroyPool();

	private:
		FQueuedThreadPool* ProcessPool = nullptr;
		FQueuedThreadPool* OwnPool = nullptr;
	};

	/**
	 * Keeps every worker of the thread pool (GThreadPool) busy for Seconds; returns once each of them has started, so
	 * work handed to the pool from then on waits in its queue until they are done, or is abandoned when the pool is
	 * destroyed meanwhile.
	 */
	void OccupyPool(double Seconds);

	/**
	 * Runs Step on the calling thread. When it has not returned within Seconds it never will (a wait for work that
	 * nobody runs): the process then ends at once with a failure that names What, since nothing can undo the wait.
	 */
	void RunOrEndHung(const char* What, double Seconds, TFunctionRef<void()> Step);
}

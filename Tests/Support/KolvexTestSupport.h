#pragma once

#include "CoreMinimal.h"

#include <string>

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
	 * everything in it when the object goes. Files are written and read as raw bytes, so a test sees exactly what the
	 * code under test wrote.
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

		/** Writes Bytes to Root/Relative, creating folders; returns its path. */
		FString Write(const std::string& Relative, const std::string& Bytes) const;

		/** The bytes of Root/Relative; empty when it cannot be read. */
		std::string Read(const std::string& Relative) const;

		/** Whether Root/Relative exists (a file or a folder). */
		bool Exists(const std::string& Relative) const;

	private:
		std::string Root;
	};
}

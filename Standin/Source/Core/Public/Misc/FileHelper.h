#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ArrayView.h"
#include "Containers/UnrealString.h"
#include "HAL/FileManager.h"

/**
 * Whole-file helpers. The load functions read the whole file into memory (their purpose); the save functions write
 * through IFileManager::CreateFileWriter in pieces, so missing parent folders are created, and they fail when any
 * write or the final flush fails. Thread-safe. Saving is not atomic: write to a temporary name and move it into place.
 */
struct CORE_API FFileHelper
{
	/** How SaveStringToFile encodes text. */
	enum class EEncodingOptions
	{
		/** One byte per character when every character is below 128; otherwise UTF-16LE with the mark FF FE. */
		AutoDetect,
		/** One byte per character; characters above 255 become "?". */
		ForceAnsi,
		/** UTF-16LE with the mark FF FE. */
		ForceUnicode,
		/** UTF-8 with the mark EF BB BF. */
		ForceUTF8,
		/** UTF-8 without a mark. */
		ForceUTF8WithoutBOM,
	};

	/** Hash verification options of the engine's loaders; the stand-in keeps no hashes and ignores them. */
	enum class EHashOptions
	{
		None = 0,
		EnableVerify = 1 << 0,
		ErrorMissingHash = 1 << 1,
	};

	/**
	 * Decodes Buffer into Result: a mark FF FE means UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8 (each mark dropped);
	 * without a mark the bytes are UTF-8, invalid sequences becoming U+FFFD.
	 */
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

	/** Loads a text file decoded as BufferToString says; false when it is missing, unreadable or a folder. */
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None, uint32 ReadFlags = 0);

	/** Loads a text file split at CR, LF or CR LF, empty lines dropped; appends to Result. */
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None);

	/** Loads a file's raw bytes into Result (replacing its contents); false when missing, unreadable, a folder or over 2 GiB. */
	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = 0);

	/** Writes Bytes to Filename, replacing it (WriteFlags as CreateFileWriter's). False when any write or the close fails. */
	static bool SaveArrayToFile(TArrayView<const uint8> Array, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);

	/** Writes String encoded as EncodingOptions says. An empty string makes an empty file. False when any write or the close fails. */
	static bool SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
};

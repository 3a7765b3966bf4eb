/*
 * Loads and saves whole files as bytes or text through the archives of a file manager. Loading
 * goes through LoadBytes, after which BufferToString picks the encoding from the leading mark.
 * Saving a string picks an encoding, writes its mark if it has one, and then passes the text to
 * one of the Write functions, which convert it in bounded chunks. In both directions the result of
 * closing the archive decides success, so Close has to come after the last Serialize.
 */
#include "Misc/FileHelper.h"

#include "Containers/StringConv.h"
#include "Templates/UniquePtr.h"

#include <vector>

namespace
{
	/** Characters converted per write, so saving never holds a second copy of a long text. */
	constexpr int32 SaveChunkUnits = 16 * 1024;

	/** Reads the whole file; false when it cannot be opened, is over 2 GiB or a read fails. */
	bool LoadBytes(TArray<uint8>& Result, const TCHAR* Filename, uint32 ReadFlags)
	{
		TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(Filename, ReadFlags));
		if (!Reader)
		{
			return false;
		}
		const int64 Size = Reader->TotalSize();
		// The array counts its elements in int32, so a larger size could not be represented. Up to
		// this point Result is untouched.
		if (Size < 0 || Size > int64(MAX_int32))
		{
			return false;
		}
		Result.Reset();
		Result.AddUninitialized(int32(Size));
		Reader->Serialize(Result.GetData(), Size);
		// Serialize returns nothing, so a failed read only shows up here. The bytes may then be
		// partly uninitialised, which is why they are dropped below.
		const bool bOk = Reader->Close();
		if (!bOk)
		{
			Result.Empty();
		}
		return bOk;
	}

	FString FromUtf16(const uint8* Bytes, int32 Size, bool bBigEndian)
	{
		// An odd trailing byte is ignored: 5 bytes give 2 units.
		const int32 Units = Size / 2;
		std::vector<TCHAR> Chars(static_cast<size_t>(Units));
		for (int32 Index = 0; Index < Units; ++Index)
		{
			const uint8 First = Bytes[Index * 2];
			const uint8 Second = Bytes[Index * 2 + 1];
			// Building each unit by shifts makes the result independent of the host's byte order.
			// The bytes 41 00 give 0x0041 in little-endian order, and 00 41 give the same in
			// big-endian order.
			Chars[size_t(Index)] = bBigEndian ? TCHAR((First << 8) | Second) : TCHAR((Second << 8) | First);
		}
		return FString(Units, Chars.data());
	}

	/** Appends the UTF-8 form of the code point starting at Text[Index]; advances Index past it. */
	void AppendUtf8(std::vector<uint8>& Out, const TCHAR* Text, int32 Len, int32& Index)
	{
		uint32 CodePoint = Text[Index++];
		if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && Index < Len && Text[Index] >= 0xDC00 && Text[Index] <= 0xDFFF)
		{
			// Joins a surrogate pair and steps Index a second time. For D83D DE00 this is 0x10000
			// + (0x3D << 10) + 0x200 = 0x1F600.
			CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (uint32(Text[Index++]) - 0xDC00);
		}
		else if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)
		{
			// An unpaired surrogate has no UTF-8 form; the engine's conversion writes "?".
			CodePoint = '?';
		}
		// The lead byte tells how many bytes follow, and each following byte carries six bits.
		// 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC and 0x1F600 becomes F0 9F 98 80.
		if (CodePoint < 0x80)
		{
			Out.push_back(uint8(CodePoint));
		}
		else if (CodePoint < 0x800)
		{
			Out.push_back(uint8(0xC0 | (CodePoint >> 6)));
			Out.push_back(uint8(0x80 | (CodePoint & 0x3F)));
		}
		else if (CodePoint < 0x10000)
		{
			Out.push_back(uint8(0xE0 | (CodePoint >> 12)));
			Out.push_back(uint8(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(uint8(0x80 | (CodePoint & 0x3F)));
		}
		else
		{
			Out.push_back(uint8(0xF0 | (CodePoint >> 18)));
			Out.push_back(uint8(0x80 | ((CodePoint >> 12) & 0x3F)));
			Out.push_back(uint8(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(uint8(0x80 | (CodePoint & 0x3F)));
		}
	}

	void WriteAnsi(FArchive& Ar, const TCHAR* Text, int32 Len)
	{
		std::vector<uint8> Chunk;
		Chunk.reserve(size_t(SaveChunkUnits));
		for (int32 Index = 0; Index < Len; ++Index)
		{
			// Only Latin-1 fits one byte; anything else is "?".
			Chunk.push_back(Text[Index] > 0xFF ? uint8('?') : uint8(Text[Index]));
			if (int32(Chunk.size()) == SaveChunkUnits)
			{
				Ar.Serialize(Chunk.data(), int64(Chunk.size()));
				Chunk.clear();
			}
		}
		// Writes the remainder, which has zero bytes when the length is an exact multiple of the
		// chunk size.
		Ar.Serialize(Chunk.data(), int64(Chunk.size()));
	}

	void WriteUtf8(FArchive& Ar, const TCHAR* Text, int32 Len)
	{
		std::vector<uint8> Chunk;
		// The size is checked only after a whole code point, so a chunk can pass the limit by up
		// to three bytes; the spare room avoids a reallocation and no sequence is split between
		// writes.
		Chunk.reserve(size_t(SaveChunkUnits) + 4);
		for (int32 Index = 0; Index < Len;)
		{
			AppendUtf8(Chunk, Text, Len, Index);
			if (int32(Chunk.size()) >= SaveChunkUnits)
			{
				Ar.Serialize(Chunk.data(), int64(Chunk.size()));
				Chunk.clear();
			}
		}
		Ar.Serialize(Chunk.data(), int64(Chunk.size()));
	}

	void WriteUtf16LE(FArchive& Ar, const TCHAR* Text, int32 Len)
	{
		std::vector<uint8> Chunk;
		Chunk.reserve(size_t(SaveChunkUnits) * 2);
		for (int32 Index = 0; Index < Len; ++Index)
		{
			// Low byte first, matching the FF FE mark that SaveStringToFile writes before calling
			// this.
			Chunk.push_back(uint8(Text[Index] & 0xFF));
			Chunk.push_back(uint8(Text[Index] >> 8));
			if (int32(Chunk.size()) >= SaveChunkUnits * 2)
			{
				Ar.Serialize(Chunk.data(), int64(Chunk.size()));
				Chunk.clear();
			}
		}
		Ar.Serialize(Chunk.data(), int64(Chunk.size()));
	}
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	// The size is tested before any byte is read, so an empty buffer is never dereferenced. Data
	// without a UTF-16 mark is taken as UTF-8, which also covers plain ASCII.
	if (Size >= 2 && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
	{
		Result = FromUtf16(Buffer + 2, Size - 2, false);
	}
	else if (Size >= 2 && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
	{
		Result = FromUtf16(Buffer + 2, Size - 2, true);
	}
	else
	{
		const bool bUtf8Mark = Size >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF;
		const int32 Skip = bUtf8Mark ? 3 : 0;
		// An empty buffer, or one holding only the UTF-8 mark, gives an empty string without
		// running the converter.
		if (Size - Skip <= 0)
		{
			Result = FString();
			return;
		}
		// The length is passed explicitly because file bytes have no terminator.
		FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Buffer + Skip), Size - Skip);
		Result = FString(Converted.Length(), Converted.Get());
	}
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags, uint32 ReadFlags)
{
	TArray<uint8> Bytes;
	if (!LoadBytes(Bytes, Filename, ReadFlags))
	{
		return false;
	}
	BufferToString(Result, Bytes.GetData(), Bytes.Num());
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename, EHashOptions VerifyFlags)
{
	FString Text;
	if (!LoadFileToString(Text, Filename, VerifyFlags))
	{
		return false;
	}
	// The second argument drops empty lines, so an index in Result need not match the line number
	// in the file.
	Text.ParseIntoArrayLines(Result, true);
	return true;
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	return LoadBytes(Result, Filename, Flags);
}

bool FFileHelper::SaveArrayToFile(TArrayView<const uint8> Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	TUniquePtr<FArchive> Writer(FileManager->CreateFileWriter(Filename, WriteFlags));
	if (!Writer)
	{
		return false;
	}
	// Serialize takes a mutable pointer because the same call also reads; a writer only reads from
	// the buffer, hence the cast.
	Writer->Serialize(const_cast<uint8*>(Array.GetData()), Array.Num());
	return Writer->Close();
}

bool FFileHelper::SaveStringToFile(const FString& String, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager, uint32 WriteFlags)
{
	TUniquePtr<FArchive> Writer(FileManager->CreateFileWriter(Filename, WriteFlags));
	if (!Writer)
	{
		return false;
	}
	const TCHAR* Text = *String;
	const int32 Len = String.Len();
	// Empty text returns before any mark is written, so the file has no content whichever encoding
	// was asked for.
	if (Len == 0)
	{
		return Writer->Close();
	}

	if (EncodingOptions == EEncodingOptions::AutoDetect)
	{
		// One character above 127 switches the whole file to UTF-16: "abc" is saved as 3 bytes,
		// while a lone 0xE9 is saved as FF FE E9 00.
		bool bPureAscii = true;
		for (int32 Index = 0; Index < Len && bPureAscii; ++Index)
		{
			bPureAscii = Text[Index] < 128;
		}
		EncodingOptions = bPureAscii ? EEncodingOptions::ForceAnsi : EEncodingOptions::ForceUnicode;
	}

	switch (EncodingOptions)
	{
	case EEncodingOptions::ForceUnicode:
	{
		uint8 Mark[2] = { 0xFF, 0xFE };
		Writer->Serialize(Mark, sizeof(Mark));
		WriteUtf16LE(*Writer, Text, Len);
		break;
	}
	case EEncodingOptions::ForceUTF8:
	{
		uint8 Mark[3] = { 0xEF, 0xBB, 0xBF };
		Writer->Serialize(Mark, sizeof(Mark));
		WriteUtf8(*Writer, Text, Len);
		break;
	}
	case EEncodingOptions::ForceUTF8WithoutBOM:
		WriteUtf8(*Writer, Text, Len);
		break;
	case EEncodingOptions::ForceAnsi:
	// AutoDetect was replaced by a concrete encoding above, so this label only completes the
	// switch.
	case EEncodingOptions::AutoDetect:
		WriteAnsi(*Writer, Text, Len);
		break;
	}
	return Writer->Close();
}

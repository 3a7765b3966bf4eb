#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

/** Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/") and "=" padding to a multiple of four characters. */
struct CORE_API FBase64
{
	/** Encodes Length bytes from Source. */
	static FString Encode(const uint8* Source, uint32 Length);

	/** Encodes every byte of Source. */
	static FString Encode(const TArray<uint8>& Source);

	/** Encodes the UTF-8 form of Source. */
	static FString Encode(const FString& Source);

	/**
	 * Decodes Source into Dest (replacing its contents). False, with Dest emptied, when the length is not a multiple
	 * of four, a character is outside the alphabet, or padding is misplaced.
	 */
	static bool Decode(const FString& Source, TArray<uint8>& Dest);

	/** Decodes Source and reads the bytes as UTF-8 text into OutDest. False as for the byte form. */
	static bool Decode(const FString& Source, FString& OutDest);
};

#pragma once

#include "CoreMinimal.h"

/** Platform-independent HTTP text helpers. */
class HTTP_API FGenericPlatformHttp
{
public:
	/**
	 * Percent-encodes the text's UTF-8 bytes: ASCII letters, digits and "-", "_", ".", "~" stay; every other byte
	 * becomes "%" and two upper-case hexadecimal digits.
	 */
	static FString UrlEncode(const FString& UnencodedString);

	/**
	 * Turns each "%" followed by two hexadecimal digits into that byte and decodes the bytes as UTF-8 (invalid
	 * sequences become U+FFFD). A "%" without two hexadecimal digits after it stays as it is; "+" stays "+".
	 */
	static FString UrlDecode(const FString& EncodedString);
};

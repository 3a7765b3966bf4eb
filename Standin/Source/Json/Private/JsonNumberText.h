#pragma once

#include "CoreMinimal.h"

namespace JsonPrivate
{
	/** A number as a string value reads it: whole numbers without fraction ("3"), others in shortest form ("0.1"). */
	FString NumberToShortText(double Number);

	/** Reads ASCII digits in the JSON number grammar as a correctly rounded double, whatever the process locale. */
	bool TextToNumber(const char* Begin, const char* End, double& OutNumber);

	/** Reads the longest number at the start of a zero-terminated ASCII text in the C locale; 0 when there is none. */
	double ReadLeadingNumber(const char* Text);
}

#include "KolvexTestSupport.h"

#include "Containers/StringConv.h"

std::string KolvexTestUtil::ToStd(const FString& Text)
{
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	return std::string(Utf8.Get(), static_cast<size_t>(Utf8.Length()));
}

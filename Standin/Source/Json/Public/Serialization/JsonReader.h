#pragma once

#include "CoreMinimal.h"

#include <type_traits>

class FJsonValue;

namespace JsonPrivate
{
	/**
	 * Parses Text as one JSON value (RFC 8259) with nothing but white space around it. Nesting deeper than 1,024
	 * levels fails, so outside input cannot exhaust the stack. On failure OutValue is null and OutError says why.
	 */
	JSON_API bool ParseText(const FString& Text, TSharedPtr<FJsonValue>& OutValue, FString& OutError);
}

/**
 * A source of JSON text for FJsonSerializer::Deserialize. The stand-in reads TCHAR text held in memory; the reader
 * keeps the reason of its last failure. A reader belongs to one thread at a time.
 */
template <class CharType = TCHAR>
class TJsonReader
{
	static_assert(std::is_same<CharType, TCHAR>::value, "The stand-in's JSON readers read TCHAR text.");

public:
	virtual ~TJsonReader()
	{
	}

	/** Why the last read failed ("" when it did not). */
	const FString& GetErrorMessage() const
	{
		return ErrorMessage;
	}

	/** Stand-in plumbing for FJsonSerializer: parses the whole text into one value. */
	bool ReadRootValue(TSharedPtr<FJsonValue>& OutValue)
	{
		ErrorMessage.Empty();
		return JsonPrivate::ParseText(Text, OutValue, ErrorMessage);
	}

	/** Stand-in plumbing for FJsonSerializer: records why a well-formed text was still refused. */
	void SetErrorMessage(const FString& InMessage)
	{
		ErrorMessage = InMessage;
	}

protected:
	explicit TJsonReader(const FString& InText)
		: Text(InText)
	{
	}

private:
	FString Text;
	FString ErrorMessage;
};

/** A reader over a string, as TJsonReaderFactory makes it. */
class TJsonStringReader : public TJsonReader<TCHAR>
{
public:
	/** A reader over a copy of JsonString. */
	static TSharedRef<TJsonStringReader> Create(const FString& JsonString)
	{
		return MakeShareable(new TJsonStringReader(JsonString));
	}

protected:
	explicit TJsonStringReader(const FString& JsonString)
		: TJsonReader<TCHAR>(JsonString)
	{
	}
};

/** Makes readers: TJsonReaderFactory<>::Create(Text). */
template <class CharType = TCHAR>
class TJsonReaderFactory
{
public:
	/** A reader over a copy of JsonString. */
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString)
	{
		return TJsonStringReader::Create(JsonString);
	}
};

#pragma once

#include "CoreMinimal.h"
#include "Serialization/JsonTypes.h"
#include "Policies/PrettyJsonPrintPolicy.h"

namespace JsonPrivate
{
	/** Appends Text as a quoted JSON string: '"', '\' and control characters escaped, everything else as it is. */
	JSON_API void AppendQuotedString(FString& Out, const FString& Text);

	/** Appends a number as "%.17g" in the C locale writes it ("3", "2147483648", "0.5"); non-finite as null. */
	JSON_API void AppendNumber(FString& Out, double Number);

	/** Appends a whole number. */
	JSON_API void AppendInteger(FString& Out, int64 Number);
}

/**
 * Writes JSON text token by token. The text is collected inside the writer and copied into the caller's string
 * when the writer is closed. Writing a token where the grammar does not allow it is a programmer error (check).
 * A writer belongs to one thread at a time.
 */
template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter
{
public:
	virtual ~TJsonWriter()
	{
	}

	/** Opens an object as the root or as an array element. */
	void WriteObjectStart()
	{
		check(CanWriteWithoutIdentifier());
		BeginElement();
		Pending = EJson::Object;
		bPendingIsMember = false;
	}

	/** Opens an object as a member of the current object. */
	void WriteObjectStart(const FString& Identifier)
	{
		check(CanWriteWithIdentifier());
		BeginElement();
		WriteIdentifier(Identifier);
		Pending = EJson::Object;
		bPendingIsMember = true;
	}

	/** Closes the innermost object. */
	void WriteObjectEnd()
	{
		CloseContainer(EJson::Object, CharType('{'), CharType('}'));
	}

	/** Opens an array as the root or as an array element. */
	void WriteArrayStart()
	{
		check(CanWriteWithoutIdentifier());
		BeginElement();
		Pending = EJson::Array;
		bPendingIsMember = false;
	}

	/** Opens an array as a member of the current object. */
	void WriteArrayStart(const FString& Identifier)
	{
		check(CanWriteWithIdentifier());
		BeginElement();
		WriteIdentifier(Identifier);
		Pending = EJson::Array;
		bPendingIsMember = true;
	}

	/** Closes the innermost array. */
	void WriteArrayEnd()
	{
		CloseContainer(EJson::Array, CharType('['), CharType(']'));
	}

	/** Members of the current object. */
	void WriteValue(const FString& Identifier, const FString& Value) { WriteMember(Identifier); JsonPrivate::AppendQuotedString(Buffer, Value); }
	void WriteValue(const FString& Identifier, const TCHAR* Value) { WriteValue(Identifier, FString(Value)); }
	void WriteValue(const FString& Identifier, bool Value) { WriteMember(Identifier); WriteBoolText(Value); }
	void WriteValue(const FString& Identifier, double Value) { WriteMember(Identifier); JsonPrivate::AppendNumber(Buffer, Value); }
	void WriteValue(const FString& Identifier, float Value) { WriteMember(Identifier); JsonPrivate::AppendNumber(Buffer, Value); }
	void WriteValue(const FString& Identifier, int32 Value) { WriteMember(Identifier); JsonPrivate::AppendInteger(Buffer, Value); }
	void WriteValue(const FString& Identifier, uint32 Value) { WriteMember(Identifier); JsonPrivate::AppendInteger(Buffer, Value); }
	void WriteValue(const FString& Identifier, int64 Value) { WriteMember(Identifier); JsonPrivate::AppendInteger(Buffer, Value); }

	/** The root value or an element of the current array. */
	void WriteValue(const FString& Value) { WriteElement(); JsonPrivate::AppendQuotedString(Buffer, Value); }
	void WriteValue(const TCHAR* Value) { WriteValue(FString(Value)); }
	void WriteValue(bool Value) { WriteElement(); WriteBoolText(Value); }
	void WriteValue(double Value) { WriteElement(); JsonPrivate::AppendNumber(Buffer, Value); }
	void WriteValue(float Value) { WriteElement(); JsonPrivate::AppendNumber(Buffer, Value); }
	void WriteValue(int32 Value) { WriteElement(); JsonPrivate::AppendInteger(Buffer, Value); }
	void WriteValue(uint32 Value) { WriteElement(); JsonPrivate::AppendInteger(Buffer, Value); }
	void WriteValue(int64 Value) { WriteElement(); JsonPrivate::AppendInteger(Buffer, Value); }

	/** A null member, or a null root or array element. */
	void WriteNull(const FString& Identifier) { WriteMember(Identifier); PrintPolicy::WriteString(Buffer, TEXT("null")); }
	void WriteNull() { WriteElement(); PrintPolicy::WriteString(Buffer, TEXT("null")); }

	/**
	 * Hands the text written so far to the caller's string (replacing its content). True when exactly one complete
	 * root value was written and every container is closed.
	 */
	virtual bool Close()
	{
		if (Stream != nullptr)
		{
			*Stream = Buffer;
		}
		return bRootStarted && Stack.Num() == 0 && Pending == EJson::None;
	}

protected:
	TJsonWriter(FString* const InStream, int32 InInitialIndentLevel)
		: Stream(InStream)
		, InitialIndentLevel(InInitialIndentLevel)
	{
	}

private:
	struct FFrame
	{
		EJson Type;
		bool bHasElements;
	};

	bool CanWriteWithoutIdentifier() const
	{
		return Pending == EJson::Array || (Pending == EJson::None && (Stack.Num() == 0 ? !bRootStarted : Stack.Last().Type == EJson::Array));
	}

	bool CanWriteWithIdentifier() const
	{
		return Pending == EJson::Object || (Pending == EJson::None && Stack.Num() > 0 && Stack.Last().Type == EJson::Object);
	}

	int32 CurrentIndent() const
	{
		return InitialIndentLevel + Stack.Num();
	}

	/** Writes the opening of a container that has just received its first element. */
	void FlushPending()
	{
		if (Pending == EJson::Object)
		{
			if (bPendingIsMember)
			{
				// An object-valued member opens on the next line at the member's own indentation.
				PrintPolicy::WriteLineTerminator(Buffer);
				PrintPolicy::WriteTabs(Buffer, CurrentIndent());
			}
			PrintPolicy::WriteChar(Buffer, CharType('{'));
		}
		else if (Pending == EJson::Array)
		{
			if (bPendingIsMember)
			{
				PrintPolicy::WriteSpace(Buffer);
			}
			PrintPolicy::WriteChar(Buffer, CharType('['));
		}
		if (Pending != EJson::None)
		{
			Stack.Add(FFrame{Pending, false});
			Pending = EJson::None;
		}
	}

	/** Starts a new element or member: opens a waiting container, writes the separator and the indentation. */
	void BeginElement()
	{
		FlushPending();
		if (Stack.Num() == 0)
		{
			bRootStarted = true;
			return;
		}
		FFrame& Top = Stack.Last();
		if (Top.bHasElements)
		{
			PrintPolicy::WriteChar(Buffer, CharType(','));
		}
		Top.bHasElements = true;
		PrintPolicy::WriteLineTerminator(Buffer);
		PrintPolicy::WriteTabs(Buffer, CurrentIndent());
	}

	void WriteIdentifier(const FString& Identifier)
	{
		JsonPrivate::AppendQuotedString(Buffer, Identifier);
		PrintPolicy::WriteChar(Buffer, CharType(':'));
	}

	void WriteMember(const FString& Identifier)
	{
		check(CanWriteWithIdentifier());
		BeginElement();
		WriteIdentifier(Identifier);
		PrintPolicy::WriteSpace(Buffer);
	}

	void WriteElement()
	{
		check(CanWriteWithoutIdentifier());
		BeginElement();
	}

	void WriteBoolText(bool Value)
	{
		PrintPolicy::WriteString(Buffer, Value ? TEXT("true") : TEXT("false"));
	}

	void CloseContainer(EJson Type, CharType Open, CharType Close)
	{
		if (Pending != EJson::None)
		{
			// Nothing was written into it: an empty container stays on its own line ("files": []).
			check(Pending == Type);
			if (bPendingIsMember)
			{
				PrintPolicy::WriteSpace(Buffer);
			}
			PrintPolicy::WriteChar(Buffer, Open);
			PrintPolicy::WriteChar(Buffer, Close);
			Pending = EJson::None;
			return;
		}
		check(Stack.Num() > 0 && Stack.Last().Type == Type);
		const bool bHadElements = Stack.Last().bHasElements;
		Stack.Pop();
		if (bHadElements)
		{
			PrintPolicy::WriteLineTerminator(Buffer);
			PrintPolicy::WriteTabs(Buffer, CurrentIndent());
		}
		PrintPolicy::WriteChar(Buffer, Close);
	}

	FString* const Stream;
	const int32 InitialIndentLevel;
	FString Buffer;
	TArray<FFrame> Stack;
	EJson Pending = EJson::None;
	bool bPendingIsMember = false;
	bool bRootStarted = false;
};

/** A writer into an FString, as the factory makes it. */
template <class PrintPolicy = TPrettyJsonPrintPolicy<TCHAR>>
class TJsonStringWriter : public TJsonWriter<TCHAR, PrintPolicy>
{
public:
	/** A writer whose text lands in *InStream when it is closed. */
	static TSharedRef<TJsonStringWriter> Create(FString* const InStream, int32 InitialIndent = 0)
	{
		return MakeShareable(new TJsonStringWriter(InStream, InitialIndent));
	}

protected:
	TJsonStringWriter(FString* const InStream, int32 InitialIndent)
		: TJsonWriter<TCHAR, PrintPolicy>(InStream, InitialIndent)
	{
	}
};

/** Makes writers: TJsonWriterFactory<>::Create gives the pretty layout, TCondensedJsonPrintPolicy the compact one. */
template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	/** A writer whose text replaces *Stream when the writer is closed. Stream must outlive the writer. */
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* const Stream, int32 InitialIndent = 0)
	{
		return TJsonStringWriter<PrintPolicy>::Create(Stream, InitialIndent);
	}
};

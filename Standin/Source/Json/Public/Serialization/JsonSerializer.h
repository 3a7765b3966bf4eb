#pragma once

#include "CoreMinimal.h"
#include "Serialization/JsonTypes.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"

/** Turns JSON text into FJsonObject / FJsonValue trees and back. Stateless; any thread. */
class FJsonSerializer
{
public:
	/**
	 * Reads text that holds exactly one JSON object (white space around it allowed). False, with OutObject null,
	 * for empty or malformed text, another root kind, text after the root, or nesting beyond 1,024 levels.
	 */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonObject>& OutObject)
	{
		OutObject.Reset();
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadRootValue(Root))
		{
			return false;
		}
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (!Root->TryGetObject(Object))
		{
			Reader->SetErrorMessage(TEXT("The root of the text is not an object."));
			return false;
		}
		OutObject = *Object;
		return true;
	}

	/** Reads text that holds exactly one JSON array; the same rules as the object form. */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadRootValue(Root))
		{
			return false;
		}
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		if (!Root->TryGetArray(Array))
		{
			Reader->SetErrorMessage(TEXT("The root of the text is not an array."));
			return false;
		}
		OutArray = *Array;
		return true;
	}

	/** Reads text that holds exactly one JSON value of any kind. */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonValue>& OutValue)
	{
		return Reader->ReadRootValue(OutValue);
	}

	/** Writes the object as the root; closes the writer unless told not to. True when the whole object was written. */
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		WriteObject(*Writer, Object, nullptr);
		return bCloseWriter ? Writer->Close() : true;
	}

	/** Writes the array as the root; closes the writer unless told not to. */
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		WriteArray(*Writer, Array, nullptr);
		return bCloseWriter ? Writer->Close() : true;
	}

	/** Writes one value: as a member named Identifier inside an open object, or as the root / an element when empty. */
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const FString& Identifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		WriteAny(*Writer, Value, Identifier.IsEmpty() ? nullptr : &Identifier);
		return bCloseWriter ? Writer->Close() : true;
	}

private:
	template <class WriterType>
	static void WriteObject(WriterType& Writer, const TSharedPtr<FJsonObject>& Object, const FString* Identifier)
	{
		if (Identifier != nullptr)
		{
			Writer.WriteObjectStart(*Identifier);
		}
		else
		{
			Writer.WriteObjectStart();
		}
		for (const auto& Pair : Object->Values)
		{
			WriteAny(Writer, Pair.Value, &Pair.Key);
		}
		Writer.WriteObjectEnd();
	}

	template <class WriterType>
	static void WriteArray(WriterType& Writer, const TArray<TSharedPtr<FJsonValue>>& Array, const FString* Identifier)
	{
		if (Identifier != nullptr)
		{
			Writer.WriteArrayStart(*Identifier);
		}
		else
		{
			Writer.WriteArrayStart();
		}
		for (const TSharedPtr<FJsonValue>& Element : Array)
		{
			WriteAny(Writer, Element, nullptr);
		}
		Writer.WriteArrayEnd();
	}

	template <class WriterType>
	static void WriteAny(WriterType& Writer, const TSharedPtr<FJsonValue>& Value, const FString* Identifier)
	{
		const EJson Type = Value.IsValid() ? Value->Type : EJson::Null;
		switch (Type)
		{
		case EJson::String:
		{
			FString Text;
			Value->TryGetString(Text);
			if (Identifier != nullptr)
			{
				Writer.WriteValue(*Identifier, Text);
			}
			else
			{
				Writer.WriteValue(Text);
			}
			return;
		}
		case EJson::Number:
		{
			double Number = 0.0;
			Value->TryGetNumber(Number);
			if (Identifier != nullptr)
			{
				Writer.WriteValue(*Identifier, Number);
			}
			else
			{
				Writer.WriteValue(Number);
			}
			return;
		}
		case EJson::Boolean:
		{
			bool bFlag = false;
			Value->TryGetBool(bFlag);
			if (Identifier != nullptr)
			{
				Writer.WriteValue(*Identifier, bFlag);
			}
			else
			{
				Writer.WriteValue(bFlag);
			}
			return;
		}
		case EJson::Array:
		{
			const TArray<TSharedPtr<FJsonValue>>* Elements = nullptr;
			Value->TryGetArray(Elements);
			WriteArray(Writer, *Elements, Identifier);
			return;
		}
		case EJson::Object:
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (Value->TryGetObject(Object) && Object->IsValid())
			{
				WriteObject(Writer, *Object, Identifier);
				return;
			}
			break;
		}
		default:
			break;
		}
		if (Identifier != nullptr)
		{
			Writer.WriteNull(*Identifier);
		}
		else
		{
			Writer.WriteNull();
		}
	}
};

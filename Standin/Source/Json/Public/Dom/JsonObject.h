#pragma once

#include "CoreMinimal.h"
#include "Serialization/JsonTypes.h"
#include "Dom/JsonValue.h"

/**
 * A JSON object. Members live in Values: names compare ignoring case, members iterate in insertion order, and
 * setting an existing name replaces its value in place. Plain data without shared state.
 */
class JSON_API FJsonObject
{
public:
	/** The members, in insertion order. */
	TMap<FString, TSharedPtr<FJsonValue>> Values;

	/** The member's value when it exists and is of JsonType (any kind for EJson::None); otherwise null. */
	template <EJson JsonType>
	TSharedPtr<FJsonValue> GetField(const FString& FieldName) const
	{
		const TSharedPtr<FJsonValue>* Field = Values.Find(FieldName);
		if (Field != nullptr && Field->IsValid() && (JsonType == EJson::None || (*Field)->Type == JsonType))
		{
			return *Field;
		}
		return TSharedPtr<FJsonValue>();
	}

	/** The member's value, or null when there is no such member. */
	TSharedPtr<FJsonValue> TryGetField(const FString& FieldName) const;

	/** True when the member exists, whatever its value (null included). */
	bool HasField(const FString& FieldName) const;

	/** True when the member exists and holds a value of JsonType. */
	template <EJson JsonType>
	bool HasTypedField(const FString& FieldName) const
	{
		return GetField<JsonType>(FieldName).IsValid();
	}

	/** Adds the member, or replaces the value of an existing one in its place. */
	void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value);

	/** Removes the member if it exists. */
	void RemoveField(const FString& FieldName);

	/** The member read as a number; a missing member or another kind logs and gives 0. */
	double GetNumberField(const FString& FieldName) const;

	/** The member read as a number and rounded to an int32; a missing member or another kind logs and gives 0. */
	int32 GetIntegerField(const FString& FieldName) const;

	/** Reads the member as a number; false (Out untouched) when missing or not convertible. */
	bool TryGetNumberField(const FString& FieldName, double& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, uint32& OutNumber) const;
	bool TryGetNumberField(const FString& FieldName, int64& OutNumber) const;

	/** Sets a number member. */
	void SetNumberField(const FString& FieldName, double Number);

	/** The member read as a string; a missing member or another kind logs and gives "". */
	FString GetStringField(const FString& FieldName) const;

	/** Reads the member as a string; false (Out untouched) when missing or not convertible. */
	bool TryGetStringField(const FString& FieldName, FString& OutString) const;

	/**
	 * Reads an array member whose elements all read as strings. False (Out untouched) when the member is missing,
	 * is not an array, or holds an element that is null, an array or an object; otherwise Out is refilled in order.
	 */
	bool TryGetStringArrayField(const FString& FieldName, TArray<FString>& OutArray) const;

	/** Sets a string member. */
	void SetStringField(const FString& FieldName, const FString& StringValue);

	/** The member read as a boolean; a missing member or another kind logs and gives false. */
	bool GetBoolField(const FString& FieldName) const;

	/** Reads the member as a boolean; false (Out untouched) when missing or not convertible. */
	bool TryGetBoolField(const FString& FieldName, bool& OutBool) const;

	/** Sets a boolean member. */
	void SetBoolField(const FString& FieldName, bool InValue);

	/** The member's array; a missing member or another kind logs and gives an empty array. */
	const TArray<TSharedPtr<FJsonValue>>& GetArrayField(const FString& FieldName) const;

	/** Points OutArray at the member's array; false when missing or not an array. */
	bool TryGetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;

	/** Sets an array member. */
	void SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);

	/** The member's object; a missing member or another kind logs and gives a null pointer. */
	const TSharedPtr<FJsonObject>& GetObjectField(const FString& FieldName) const;

	/** Points OutObject at the member's object; false when missing or not an object. */
	bool TryGetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>*& OutObject) const;

	/** Sets an object member; a null object is stored as a null value. */
	void SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject);

private:
	/** The member for the Get...Field family: logs a warning when it is missing and answers a null value then. */
	TSharedPtr<FJsonValue> GetFieldOrNull(const FString& FieldName) const;
};

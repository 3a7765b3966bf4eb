#pragma once

#include "CoreMinimal.h"
#include "Serialization/JsonTypes.h"

class FJsonObject;

/**
 * One JSON value. The concrete kinds are the FJsonValue* classes below, made with MakeShared and held as
 * TSharedPtr<FJsonValue>. A value is plain data without shared state: any thread may build and read its own.
 *
 * TryGet... converts between the scalar kinds (string, number, boolean) and returns false, leaving the out value
 * untouched, when the kind does not convert. As... returns the converted value, or logs an error and returns the
 * empty value ("", 0, false, an empty array, a null object) when it does not.
 */
class JSON_API FJsonValue
{
public:
	virtual ~FJsonValue() {}

	/** The value as a string; an error is logged and "" returned when it cannot be read as one. */
	FString AsString() const;

	/** The value as a number; an error is logged and 0 returned when it cannot be read as one. */
	double AsNumber() const;

	/** The value as a boolean; an error is logged and false returned when it cannot be read as one. */
	bool AsBool() const;

	/** The elements of an array value; an error is logged and an empty array returned for other kinds. */
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;

	/** The object of an object value; an error is logged and a null pointer returned for other kinds. */
	const TSharedPtr<FJsonObject>& AsObject() const;

	/** Reads a string, a number (as text) or a boolean ("true"/"false"). */
	virtual bool TryGetString(FString& OutString) const { return false; }

	/** Reads a number, a numeric string or a boolean (1/0). */
	virtual bool TryGetNumber(double& OutNumber) const { return false; }

	/** Reads a number rounded to the nearest integer; false when it is out of the type's range. */
	bool TryGetNumber(int32& OutNumber) const;
	bool TryGetNumber(uint32& OutNumber) const;
	bool TryGetNumber(int64& OutNumber) const;

	/** Reads a boolean, or a number (non-zero is true). */
	virtual bool TryGetBool(bool& OutBool) const { return false; }

	/** Points OutArray at the elements of an array value. */
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { return false; }

	/** Points OutObject at the object of an object value. */
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const { return false; }

	/** True for the null value (and for a value without a kind). */
	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

	/** The kind of this value. */
	EJson Type;

protected:
	FJsonValue()
		: Type(EJson::None)
	{
	}

	/** The kind's name as the error messages spell it ("String", "Number", ...). */
	virtual FString GetType() const = 0;

	/** Logs that this value was used as a kind it cannot be read as. */
	void ErrorMessage(const FString& InType) const;
};

/** A string value. */
class JSON_API FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(const FString& InValue)
		: Value(InValue)
	{
		Type = EJson::String;
	}

	using FJsonValue::TryGetNumber;

	//~ Begin FJsonValue Interface
	virtual bool TryGetString(FString& OutString) const override;
	virtual bool TryGetNumber(double& OutNumber) const override;
	virtual bool TryGetBool(bool& OutBool) const override;
	//~ End FJsonValue Interface

protected:
	virtual FString GetType() const override { return TEXT("String"); }

	FString Value;
};

/** A number value, held as a double as JSON numbers are. */
class JSON_API FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue)
		: Value(InValue)
	{
		Type = EJson::Number;
	}

	using FJsonValue::TryGetNumber;

	//~ Begin FJsonValue Interface
	virtual bool TryGetString(FString& OutString) const override;
	virtual bool TryGetNumber(double& OutNumber) const override;
	virtual bool TryGetBool(bool& OutBool) const override;
	//~ End FJsonValue Interface

protected:
	virtual FString GetType() const override { return TEXT("Number"); }

	double Value;
};

/** A boolean value. */
class JSON_API FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue)
		: Value(InValue)
	{
		Type = EJson::Boolean;
	}

	using FJsonValue::TryGetNumber;

	//~ Begin FJsonValue Interface
	virtual bool TryGetString(FString& OutString) const override;
	virtual bool TryGetNumber(double& OutNumber) const override;
	virtual bool TryGetBool(bool& OutBool) const override;
	//~ End FJsonValue Interface

protected:
	virtual FString GetType() const override { return TEXT("Boolean"); }

	bool Value;
};

/** An array value; its elements keep their order. */
class JSON_API FJsonValueArray : public FJsonValue
{
public:
	explicit FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InValue)
		: Value(InValue)
	{
		Type = EJson::Array;
	}

	//~ Begin FJsonValue Interface
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const override;
	//~ End FJsonValue Interface

protected:
	virtual FString GetType() const override { return TEXT("Array"); }

	TArray<TSharedPtr<FJsonValue>> Value;
};

/** An object value. */
class JSON_API FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue)
		: Value(InValue)
	{
		Type = EJson::Object;
	}

	//~ Begin FJsonValue Interface
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const override;
	//~ End FJsonValue Interface

protected:
	virtual FString GetType() const override { return TEXT("Object"); }

	TSharedPtr<FJsonObject> Value;
};

/** The null value. */
class JSON_API FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull()
	{
		Type = EJson::Null;
	}

protected:
	virtual FString GetType() const override { return TEXT("Null"); }
};

#include "Dom/JsonValue.h"
#include "Dom/JsonObject.h"
#include "JsonGlobals.h"
#include "JsonNumberText.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
	template <typename IntType>
	bool RoundToInteger(double Number, IntType& OutNumber)
	{
		const double Rounded = std::round(Number);
		if (!(Rounded >= static_cast<double>(std::numeric_limits<IntType>::min()) && Rounded <= static_cast<double>(std::numeric_limits<IntType>::max())))
		{
			return false;
		}
		// The upper bound of int64 is not exactly representable; 2^63 itself is out of range.
		if (sizeof(IntType) == 8 && Rounded >= 9.2233720368547758e18)
		{
			return false;
		}
		OutNumber = static_cast<IntType>(Rounded);
		return true;
	}
}

FString FJsonValue::AsString() const
{
	FString String;
	if (!TryGetString(String))
	{
		ErrorMessage(TEXT("String"));
	}
	return String;
}

double FJsonValue::AsNumber() const
{
	double Number = 0.0;
	if (!TryGetNumber(Number))
	{
		ErrorMessage(TEXT("Number"));
	}
	return Number;
}

bool FJsonValue::AsBool() const
{
	bool bValue = false;
	if (!TryGetBool(bValue))
	{
		ErrorMessage(TEXT("Boolean"));
	}
	return bValue;
}

const TArray<TSharedPtr<FJsonValue>>& FJsonValue::AsArray() const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!TryGetArray(Array))
	{
		static const TArray<TSharedPtr<FJsonValue>> EmptyArray;
		ErrorMessage(TEXT("Array"));
		return EmptyArray;
	}
	return *Array;
}

const TSharedPtr<FJsonObject>& FJsonValue::AsObject() const
{
	const TSharedPtr<FJsonObject>* Object = nullptr;
	if (!TryGetObject(Object))
	{
		static const TSharedPtr<FJsonObject> EmptyObject;
		ErrorMessage(TEXT("Object"));
		return EmptyObject;
	}
	return *Object;
}

bool FJsonValue::TryGetNumber(int32& OutNumber) const
{
	double Number = 0.0;
	return TryGetNumber(Number) && RoundToInteger(Number, OutNumber);
}

bool FJsonValue::TryGetNumber(uint32& OutNumber) const
{
	double Number = 0.0;
	return TryGetNumber(Number) && RoundToInteger(Number, OutNumber);
}

bool FJsonValue::TryGetNumber(int64& OutNumber) const
{
	double Number = 0.0;
	return TryGetNumber(Number) && RoundToInteger(Number, OutNumber);
}

void FJsonValue::ErrorMessage(const FString& InType) const
{
	UE_LOG(LogJson, Error, TEXT("Json Value of type '%s' used as a '%s'."), *GetType(), *InType);
}

bool FJsonValueString::TryGetString(FString& OutString) const
{
	OutString = Value;
	return true;
}

bool FJsonValueString::TryGetNumber(double& OutNumber) const
{
	if (!Value.IsNumeric())
	{
		return false;
	}
	// IsNumeric admits a lone sign, a lone "." and "5."; strtod reads what it can of them, as the engine's Atod does.
	std::string Ascii;
	for (int32 Index = 0; Index < Value.Len(); ++Index)
	{
		Ascii.push_back(static_cast<char>(Value[Index]));
	}
	const double Number = JsonPrivate::ReadLeadingNumber(Ascii.c_str());
	OutNumber = Number;
	return true;
}

bool FJsonValueString::TryGetBool(bool& OutBool) const
{
	return false;
}

bool FJsonValueNumber::TryGetString(FString& OutString) const
{
	OutString = JsonPrivate::NumberToShortText(Value);
	return true;
}

bool FJsonValueNumber::TryGetNumber(double& OutNumber) const
{
	OutNumber = Value;
	return true;
}

bool FJsonValueNumber::TryGetBool(bool& OutBool) const
{
	OutBool = Value != 0.0;
	return true;
}

bool FJsonValueBoolean::TryGetString(FString& OutString) const
{
	OutString = Value ? TEXT("true") : TEXT("false");
	return true;
}

bool FJsonValueBoolean::TryGetNumber(double& OutNumber) const
{
	OutNumber = Value ? 1.0 : 0.0;
	return true;
}

bool FJsonValueBoolean::TryGetBool(bool& OutBool) const
{
	OutBool = Value;
	return true;
}

bool FJsonValueArray::TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const
{
	OutArray = &Value;
	return true;
}

bool FJsonValueObject::TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const
{
	OutObject = &Value;
	return true;
}

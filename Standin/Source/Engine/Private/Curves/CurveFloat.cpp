#include "Curves/CurveFloat.h"

#include "Standin/StandinReflection.h"

namespace
{
	// The class as package files name it.
	const StandinReflection::FClassInfo CurveFloatClassInfo = {TEXT("CurveFloat"), TEXT("/Script/Engine"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassRegistration CurveFloatClassRegistration(typeid(UCurveFloat), CurveFloatClassInfo);
}

UCurveFloat::UCurveFloat()
{
}

UCurveFloat::UCurveFloat(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}

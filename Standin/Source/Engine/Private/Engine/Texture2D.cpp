#include "Engine/Texture2D.h"

#include "Standin/StandinReflection.h"

namespace
{
	// The class as package files name it.
	const StandinReflection::FClassInfo Texture2DClassInfo = {TEXT("Texture2D"), TEXT("/Script/Engine"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassRegistration Texture2DClassRegistration(typeid(UTexture2D), Texture2DClassInfo);
}

UTexture2D::UTexture2D()
{
}

UTexture2D::UTexture2D(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}

#include "Engine/StaticMesh.h"

#include "Standin/StandinReflection.h"

namespace
{
	// The class as package files name it.
	const StandinReflection::FClassInfo StaticMeshClassInfo = {TEXT("StaticMesh"), TEXT("/Script/Engine"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassRegistration StaticMeshClassRegistration(typeid(UStaticMesh), StaticMeshClassInfo);
}

UStaticMesh::UStaticMesh()
{
}

UStaticMesh::UStaticMesh(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}

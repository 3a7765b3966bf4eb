#include "AutomatedAssetImportData.h"

#include "Standin/StandinReflection.h"

namespace
{
	const StandinReflection::FClassInfo AutomatedAssetImportDataClassInfo = {TEXT("AutomatedAssetImportData"), TEXT("/Script/UnrealEd"), TEXT(""), nullptr, 0};
	const StandinReflection::FClassRegistration AutomatedAssetImportDataClassRegistration(typeid(UAutomatedAssetImportData), AutomatedAssetImportDataClassInfo);
}

UAutomatedAssetImportData::UAutomatedAssetImportData()
{
}

UAutomatedAssetImportData::UAutomatedAssetImportData(const FObjectInitializer& ObjectInitializer)
	: UObject(ObjectInitializer)
{
}

#include "Styling/SlateStyleRegistry.h"

#include "CoreGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogSlateStyle, Log, All);

namespace
{
	TMap<FName, const ISlateStyle*>& GetSlateStyleTable()
	{
		static TMap<FName, const ISlateStyle*> Table;
		return Table;
	}
}

void FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	checkf(IsInGameThread(), TEXT("style sets are registered on the game thread"));
	TMap<FName, const ISlateStyle*>& Table = GetSlateStyleTable();
	const FName Name = InSlateStyle.GetStyleSetName();
	if (Table.Contains(Name))
	{
		UE_LOG(LogSlateStyle, Warning, TEXT("A style set named %s is already registered; the new one is ignored"), *Name.ToString());
		return;
	}
	Table.Add(Name, &InSlateStyle);
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	checkf(IsInGameThread(), TEXT("style sets are unregistered on the game thread"));
	TMap<FName, const ISlateStyle*>& Table = GetSlateStyleTable();
	const FName Name = InSlateStyle.GetStyleSetName();
	const ISlateStyle* const* Found = Table.Find(Name);
	if (Found != nullptr && *Found == &InSlateStyle)
	{
		Table.Remove(Name);
	}
}

const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(const FName& InSlateStyleName)
{
	checkf(IsInGameThread(), TEXT("style sets are looked up on the game thread"));
	const ISlateStyle* const* Found = GetSlateStyleTable().Find(InSlateStyleName);
	return Found != nullptr ? *Found : nullptr;
}

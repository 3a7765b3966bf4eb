#include "ToolMenu.h"

#include "CoreGlobals.h"

UToolMenu::UToolMenu(const FName& InMenuName)
	: MenuName(InMenuName)
{
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName)
{
	checkf(IsInGameThread(), TEXT("menus are extended on the game thread"));
	if (FToolMenuSection* Found = FindSection(SectionName))
	{
		return *Found;
	}
	TSharedRef<FToolMenuSection> Section = MakeShared<FToolMenuSection>();
	Section->Name = SectionName;
	Section->MenuName = MenuName;
	Sections.Add(Section);
	return *Section;
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	for (const TSharedRef<FToolMenuSection>& Section : Sections)
	{
		if (Section->Name == SectionName)
		{
			return &Section.Get();
		}
	}
	return nullptr;
}

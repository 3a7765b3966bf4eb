#pragma once

#include "CoreMinimal.h"
#include "ToolMenuSection.h"

/** A menu or toolbar that can be extended: sections made on first use and found afterwards. */
class TOOLMENUS_API UToolMenu
{
public:
	explicit UToolMenu(const FName& InMenuName);

	FToolMenuSection& FindOrAddSection(const FName SectionName);

	/** The section of that name, or null. */
	FToolMenuSection* FindSection(const FName SectionName);

	FName GetMenuName() const
	{
		return MenuName;
	}

	/** The sections in order of creation. */
	const TArray<TSharedRef<FToolMenuSection>>& GetSections() const
	{
		return Sections;
	}

private:
	FName MenuName;
	TArray<TSharedRef<FToolMenuSection>> Sections;
};

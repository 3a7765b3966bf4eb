#include "Styling/SlateStyle.h"

DEFINE_LOG_CATEGORY_STATIC(LogSlateStyle, Log, All);

namespace
{
	const FSlateBrush* GetSlateStyleDefaultBrush()
	{
		static const FSlateBrush DefaultBrush;
		return &DefaultBrush;
	}
}

FSlateStyleSet::FSlateStyleSet(const FName& InStyleSetName)
	: StyleSetName(InStyleSetName)
{
}

FSlateStyleSet::~FSlateStyleSet() = default;

const FName& FSlateStyleSet::GetStyleSetName() const
{
	return StyleSetName;
}

const FSlateBrush* FSlateStyleSet::GetBrush(const FName PropertyName, const ANSICHAR* Specifier) const
{
	if (const TSharedRef<FSlateBrush>* Found = Brushes.Find(PropertyName))
	{
		return &Found->Get();
	}
	UE_LOG(LogSlateStyle, Warning, TEXT("Style set %s has no brush %s"), *StyleSetName.ToString(), *PropertyName.ToString());
	return GetSlateStyleDefaultBrush();
}

FSlateFontInfo FSlateStyleSet::GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier) const
{
	if (const FSlateFontInfo* Found = Fonts.Find(PropertyName))
	{
		return *Found;
	}
	UE_LOG(LogSlateStyle, Warning, TEXT("Style set %s has no font %s"), *StyleSetName.ToString(), *PropertyName.ToString());
	return FSlateFontInfo();
}

void FSlateStyleSet::SetContentRoot(const FString& InContentRootDir)
{
	ContentRootDir = InContentRootDir;
}

FString FSlateStyleSet::RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const
{
	FString Result;
	if (!ContentRootDir.IsEmpty())
	{
		Result = ContentRootDir;
		if (!Result.EndsWith(TEXT("/")))
		{
			Result += TEXT("/");
		}
	}
	Result += RelativePath;
	if (Extension != nullptr)
	{
		Result += Extension;
	}
	return Result;
}

FString FSlateStyleSet::RootToContentDir(const FString& RelativePath) const
{
	return RootToContentDir(RelativePath, nullptr);
}

void FSlateStyleSet::Set(const FName PropertyName, FSlateBrush* InBrush)
{
	check(InBrush != nullptr);
	Brushes.Add(PropertyName, TSharedRef<FSlateBrush>(InBrush));
}

void FSlateStyleSet::Set(const FName PropertyName, const FSlateFontInfo& InFontInfo)
{
	Fonts.Add(PropertyName, InFontInfo);
}

void FSlateStyleSet::SetWidgetStyle(const FName PropertyName, const TSharedRef<FSlateWidgetStyle>& InStyle)
{
	WidgetStyles.Add(PropertyName, InStyle);
}

const FSlateWidgetStyle* FSlateStyleSet::FindWidgetStyle(const FName TypeName, const FName PropertyName) const
{
	const TSharedRef<FSlateWidgetStyle>* Found = WidgetStyles.Find(PropertyName);
	if (Found != nullptr && (*Found)->GetTypeName() == TypeName)
	{
		return &Found->Get();
	}
	UE_LOG(LogSlateStyle, Warning, TEXT("Style set %s has no %s named %s"), *StyleSetName.ToString(), *TypeName.ToString(), *PropertyName.ToString());
	return nullptr;
}

#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

#include <type_traits>

/**
 * A style set built in code: a name, an optional content root for image paths, and the brushes, fonts and widget
 * styles set on it (the set owns them).
 */
class SLATECORE_API FSlateStyleSet : public ISlateStyle
{
public:
	explicit FSlateStyleSet(const FName& InStyleSetName);
	virtual ~FSlateStyleSet();

	//~ Begin ISlateStyle
	virtual const FName& GetStyleSetName() const override;
	virtual const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	virtual FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	//~ End ISlateStyle

	/** The folder RootToContentDir joins relative image names to. */
	void SetContentRoot(const FString& InContentRootDir);

	/** Content root, one "/", Relative, then Extension; without a content root, Relative then Extension. */
	FString RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const;
	FString RootToContentDir(const FString& RelativePath) const;

	/** Adds or replaces a brush; the set takes ownership. */
	void Set(const FName PropertyName, FSlateBrush* InBrush);

	/** Adds or replaces a font. */
	void Set(const FName PropertyName, const FSlateFontInfo& InFontInfo);

	/** Adds or replaces a widget style (a copy is kept). */
	template <typename WidgetStyleType, std::enable_if_t<std::is_base_of<FSlateWidgetStyle, WidgetStyleType>::value, int> = 0>
	void Set(const FName PropertyName, const WidgetStyleType& InStyle)
	{
		TSharedRef<WidgetStyleType> Copy = MakeShared<WidgetStyleType>(InStyle);
		Copy->StyleName = PropertyName;
		SetWidgetStyle(PropertyName, Copy);
	}

protected:
	virtual const FSlateWidgetStyle* FindWidgetStyle(const FName TypeName, const FName PropertyName) const override;

private:
	void SetWidgetStyle(const FName PropertyName, const TSharedRef<FSlateWidgetStyle>& InStyle);

	FName StyleSetName;
	FString ContentRootDir;
	TMap<FName, TSharedRef<FSlateBrush>> Brushes;
	TMap<FName, FSlateFontInfo> Fonts;
	TMap<FName, TSharedRef<FSlateWidgetStyle>> WidgetStyles;
};

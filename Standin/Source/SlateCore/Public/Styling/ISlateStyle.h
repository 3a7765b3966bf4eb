#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateWidgetStyle.h"

/** A named collection of brushes, fonts and widget styles. */
class SLATECORE_API ISlateStyle
{
public:
	virtual ~ISlateStyle() = default;

	virtual const FName& GetStyleSetName() const = 0;

	/** The brush of that name; a default brush (and a warning) when there is none. Never null. */
	virtual const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const = 0;

	/** The font of that name; a default font (and a warning) when there is none. */
	virtual FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const = 0;

	/** The widget style of that name and type; a default one (and a warning) when there is none. */
	template <typename WidgetStyleType>
	const WidgetStyleType& GetWidgetStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const
	{
		const FSlateWidgetStyle* Found = FindWidgetStyle(WidgetStyleType::TypeName, PropertyName);
		if (Found == nullptr)
		{
			static const WidgetStyleType Default;
			return Default;
		}
		return static_cast<const WidgetStyleType&>(*Found);
	}

protected:
	/** The widget style of that type and name, or null after logging a warning. */
	virtual const FSlateWidgetStyle* FindWidgetStyle(const FName TypeName, const FName PropertyName) const = 0;
};

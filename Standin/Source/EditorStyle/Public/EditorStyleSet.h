#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/ISlateStyle.h"
#include "Styling/SlateBrush.h"

/**
 * The editor's style. Only the names the plugin asks for are known ("ToolPanel.GroupBorder", "SmallFont",
 * "RadioButton", "Checkbox"); every object handed out remembers the name it was found by, and an unknown name gives
 * a default object and a warning.
 */
class EDITORSTYLE_API FEditorStyle
{
public:
	static const ISlateStyle& Get();

	static const FSlateBrush* GetBrush(FName PropertyName, const ANSICHAR* Specifier = nullptr);

	static FSlateFontInfo GetFontStyle(FName PropertyName, const ANSICHAR* Specifier = nullptr);

	static const FName& GetStyleSetName();
};

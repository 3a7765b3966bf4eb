#include "EditorStyleSet.h"

#include "Styling/SlateStyle.h"
#include "Styling/SlateTypes.h"

namespace
{
	/** The editor's style set with the entries the plugin uses, each carrying its own name. */
	class FStandinEditorStyleSet : public FSlateStyleSet
	{
	public:
		FStandinEditorStyleSet()
			: FSlateStyleSet(TEXT("EditorStyle"))
		{
			FSlateBrush* GroupBorder = new FSlateBrush();
			GroupBorder->StyleName = TEXT("ToolPanel.GroupBorder");
			GroupBorder->ImageType = ESlateBrushImageType::FullColor;
			Set(TEXT("ToolPanel.GroupBorder"), GroupBorder);

			FSlateFontInfo SmallFont(TEXT("Regular"), 8);
			SmallFont.StyleName = TEXT("SmallFont");
			Set(TEXT("SmallFont"), SmallFont);

			Set(TEXT("RadioButton"), FCheckBoxStyle());
			Set(TEXT("Checkbox"), FCheckBoxStyle());
		}
	};

	const FStandinEditorStyleSet& GetEditorStyleSet()
	{
		static const FStandinEditorStyleSet Style;
		return Style;
	}
}

const ISlateStyle& FEditorStyle::Get()
{
	return GetEditorStyleSet();
}

const FSlateBrush* FEditorStyle::GetBrush(FName PropertyName, const ANSICHAR* Specifier)
{
	return GetEditorStyleSet().GetBrush(PropertyName, Specifier);
}

FSlateFontInfo FEditorStyle::GetFontStyle(FName PropertyName, const ANSICHAR* Specifier)
{
	return GetEditorStyleSet().GetFontStyle(PropertyName, Specifier);
}

const FName& FEditorStyle::GetStyleSetName()
{
	return GetEditorStyleSet().GetStyleSetName();
}

#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"

/** What kind of tab a dock tab is. */
enum ETabRole : uint8
{
	MajorTab,
	PanelTab,
	NomadTab,
	DocumentTab,
	NumRoles,
};

/** A tab: a role, a label and one content widget. */
class SLATE_API SDockTab : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SDockTab)
		: _TabRole(ETabRole::PanelTab)
	{
	}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(ETabRole, TabRole)
		SLATE_ATTRIBUTE(FText, Label)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	ETabRole GetTabRole() const
	{
		return TabRole;
	}

	/** The label given to the tab; when it has none, the default its tab manager provided. */
	FText GetTabLabel() const
	{
		const FText Given = Label.Get(FText::GetEmpty());
		return Label.IsBound() || !Given.IsEmpty() ? Given : DefaultLabel;
	}

	/** The label shown when the tab was given none: the tab manager passes its spawner's display name. */
	void ProvideDefaultLabel(const FText& InDefaultLabel)
	{
		DefaultLabel = InDefaultLabel;
	}

	void SetLabel(const TAttribute<FText>& InLabel)
	{
		Label = InLabel;
	}

	TSharedRef<SWidget> GetContent() const
	{
		return ChildSlot.GetWidget();
	}

	void SetContent(TSharedRef<SWidget> InContent);

	/** Closes the tab: it leaves the tab manager's live tabs and releases its content. Game thread. */
	bool RequestCloseTab();

	/** Releases the content (the tab manager does this when the tab closes). Not for plugin code. */
	void StandinReleaseContent();

	//~ Begin SWidget
	virtual FText GetDisplayText() const override;
	//~ End SWidget

private:
	ETabRole TabRole = ETabRole::PanelTab;
	TAttribute<FText> Label;
	FText DefaultLabel;
};

// The install window: what goes where, the conflicts to settle, and the user's choices.

#include "UI/KolvexInstallDialog.h"

#include "DesktopPlatformModule.h"
#include "EditorStyleSet.h"
#include "Framework/Application/SlateApplication.h"
#include "IDesktopPlatform.h"
#include "Package/KolvexEngineAssociation.h"
#include "Common/KolvexText.h"
#include "Misc/EngineVersion.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

// Slate's declarative layout (SNew chains, their arguments and slots) reads best as laid out by hand, which a
// formatter cannot keep; the file is left out of the format check.
// clang-format off

namespace
{
	/** Lists longer than this show their first lines and a count of the rest, so a huge package keeps the window usable. */
	constexpr int32 InstallDialogMaxListLines = 50;

	const FCheckBoxStyle& InstallDialogRadioStyle()
	{
		return FEditorStyle::Get().GetWidgetStyle<FCheckBoxStyle>(TEXT("RadioButton"));
	}

	ECheckBoxState InstallDialogCheckState(bool bChecked)
	{
		return bChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
	}
}

void SKolvexInstallDialog::Construct(const FArguments& InArgs)
{
	Report = InArgs._Report;
	OnDone = InArgs._OnDone;
	Choices = KolvexInstallDialog::MakeDefaultChoices(Report);

	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FEditorStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(16.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot()
			.FillHeight(1.0f)
			[
				SNew(SScrollBox)
				+ SScrollBox::Slot()
				[
					MakeContentColumn(InArgs._Title)
				]
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			.HAlign(HAlign_Right)
			.Padding(0.0f, 12.0f, 0.0f, 0.0f)
			[
				MakeButtonRow()
			]
		]
	];
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeContentColumn(const FText& Title)
{
	return SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 0.0f, 0.0f, 8.0f)
		[
			SNew(STextBlock)
			.Text(Title)
			.Font(FCoreStyle::GetDefaultFontStyle(TEXT("Bold"), 12))
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeListSection(KolvexText::Get(TEXT("Will be placed in this project:"), TEXT("将放到本工程：")), MakePlacedLines())
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeConflictsSection()
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeProjectSection()
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakePluginsSection()
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeListSection(KolvexText::Get(TEXT("Notes:"), TEXT("提示：")), MakeFindingLines())
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeListSection(
				KolvexText::Get(TEXT("Settings this project will not get (from its Config):"), TEXT("不会带过来的设置（来自其 Config）：")),
				Report.Plan.ConfigSections)
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeListSection(KolvexText::Get(TEXT("Not installed:"), TEXT("不安装的文件：")), Report.Plan.Leftovers)
		];
}

TArray<FString> SKolvexInstallDialog::MakePlacedLines() const
{
	TArray<FString> Lines;
	for (const FKolvexPlanItem& Item : Report.Plan.Items)
	{
		Lines.Add(Item.Dest);
	}
	if (Report.Plan.SourceMedia.Num() > 0)
	{
		// Media are imported under a folder named by the word; the count tells the user how many files go there.
		const FString Word = KolvexText::Get(TEXT("import"), TEXT("导入")).ToString();
		Lines.Add(FString::Printf(TEXT("/Game/%s (%d)"), *Word, Report.Plan.SourceMedia.Num()));
	}
	return Lines;
}

TArray<FString> SKolvexInstallDialog::MakeFindingLines() const
{
	TArray<FString> Lines;
	for (const FKolvexFinding& Finding : Report.Compatibility.Findings)
	{
		Lines.Add(Finding.File + TEXT(": ") + Finding.Message);
	}
	return Lines;
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeButtonRow()
{
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		[
			SNew(SButton)
			.Text(KolvexText::Get(TEXT("Install"), TEXT("安装")))
			.OnClicked(this, &SKolvexInstallDialog::ClickInstall)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.Padding(8.0f, 0.0f, 0.0f, 0.0f)
		[
			SNew(SButton)
			.Text(KolvexText::Get(TEXT("Cancel"), TEXT("取消")))
			.OnClicked(this, &SKolvexInstallDialog::ClickCancel)
		];
}

FReply SKolvexInstallDialog::ClickInstall()
{
	Choices.bCancelled = false;
	OnDone.ExecuteIfBound();
	return FReply::Handled();
}

FReply SKolvexInstallDialog::ClickCancel()
{
	Choices.bCancelled = true;
	OnDone.ExecuteIfBound();
	return FReply::Handled();
}

void SKolvexInstallDialog::SetItemChoice(const FString& Item, EKolvexConflictChoice Choice)
{
	// Only items found in the project have a choice; a made-up key would reach the executor as a stray entry.
	if (EKolvexConflictChoice* Existing = Choices.ItemChoices.Find(Item))
	{
		*Existing = Choice;
	}
}

void SKolvexInstallDialog::SetSwitchEngine(bool bSwitch)
{
	Choices.bSwitchEngine = bSwitch;
}

void SKolvexInstallDialog::SetEnablePlugins(bool bEnable)
{
	Choices.bEnablePlugins = bEnable;
}

void SKolvexInstallDialog::SetTarget(EKolvexInstallTarget Target)
{
	Choices.Target = Target;
}

void SKolvexInstallDialog::SetProjectFolder(const FString& Folder)
{
	Choices.ProjectFolder = Folder;
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeListSection(const FText& Heading, const TArray<FString>& Lines) const
{
	if (Lines.Num() == 0)
	{
		return SNullWidget::NullWidget;
	}

	TSharedRef<SVerticalBox> Box = SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 8.0f, 0.0f, 2.0f)
		[
			SNew(STextBlock)
			.Text(Heading)
		];

	const int32 Shown = FMath::Min(Lines.Num(), InstallDialogMaxListLines);
	for (int32 Index = 0; Index < Shown; ++Index)
	{
		Box->AddSlot()
		.AutoHeight()
		.Padding(12.0f, 0.0f, 0.0f, 0.0f)
		[
			SNew(STextBlock)
			.Text(FText::AsCultureInvariant(Lines[Index]))
		];
	}
	if (Lines.Num() > InstallDialogMaxListLines)
	{
		Box->AddSlot()
		.AutoHeight()
		.Padding(12.0f, 0.0f, 0.0f, 0.0f)
		[
			SNew(STextBlock)
			.Text(FText::AsCultureInvariant(FString::Printf(TEXT("\u2026 +%d"), Lines.Num() - InstallDialogMaxListLines)))
		];
	}
	return Box;
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeConflictsSection()
{
	if (Choices.ItemChoices.Num() == 0)
	{
		return SNullWidget::NullWidget;
	}

	TArray<FString> Items;
	Choices.ItemChoices.GetKeys(Items);
	Items.Sort([](const FString& A, const FString& B)
	{
		return A.Compare(B, ESearchCase::IgnoreCase) < 0;
	});

	TSharedRef<SVerticalBox> Box = SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 8.0f, 0.0f, 2.0f)
		[
			SNew(STextBlock)
			.Text(KolvexText::Get(
				TEXT("Already in the project (replaced items are moved to Saved/Kolvex/Backups first):"),
				TEXT("工程中已存在（替换前原内容会移到 Saved/Kolvex/Backups）：")))
		];

	for (const FString& Item : Items)
	{
		Box->AddSlot()
		.AutoHeight()
		.Padding(12.0f, 2.0f, 0.0f, 2.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.Text(FText::AsCultureInvariant(Item))
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.Padding(8.0f, 0.0f)
			[
				MakeItemChoiceRadio(Item, EKolvexConflictChoice::Skip, KolvexText::Get(TEXT("Skip"), TEXT("跳过")))
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				MakeItemChoiceRadio(Item, EKolvexConflictChoice::Replace, KolvexText::Get(TEXT("Replace"), TEXT("替换")))
			]
		];
	}
	return Box;
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeProjectSection()
{
	if (Report.Plan.ProjectFile.IsEmpty())
	{
		return SNullWidget::NullWidget;
	}

	// Decided once: the switch only makes sense for a project older than this editor, whichever target is chosen.
	const bool bOlder = KolvexDetect::CompareEngineAssociation(Report.Plan.ProjectFile, FEngineVersion::Current())
		== EKolvexAssociation::Older;

	return SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 8.0f, 0.0f, 2.0f)
		[
			SNew(STextBlock)
			.Text(KolvexText::Get(TEXT("This is a complete project:"), TEXT("这是一个完整工程：")))
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeTargetRadio(EKolvexInstallTarget::AddToThisProject,
				KolvexText::Get(
					TEXT("Add its content and plugins to this project (its Config is not copied)"),
					TEXT("把内容与插件加入当前工程（不复制 Config）")))
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				MakeTargetRadio(EKolvexInstallTarget::OwnProject,
					KolvexText::Get(TEXT("Make it its own project in:"), TEXT("建成独立工程，位置：")))
			]
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.Padding(8.0f, 0.0f)
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.Text(this, &SKolvexInstallDialog::GetProjectFolderText)
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				SNew(SButton)
				.Text(KolvexText::Get(TEXT("Choose\u2026"), TEXT("选择\u2026")))
				.OnClicked(this, &SKolvexInstallDialog::OnChooseFolderClicked)
			]
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			SNew(SCheckBox)
			.Visibility(bOlder ? EVisibility::Visible : EVisibility::Collapsed)
			.IsChecked(this, &SKolvexInstallDialog::GetSwitchEngineState)
			.OnCheckStateChanged(this, &SKolvexInstallDialog::OnSwitchEngineChanged)
			[
				SNew(STextBlock)
				.Text(KolvexText::Get(
					TEXT("It was made with an older engine: switch it to this one"),
					TEXT("该工程来自旧版引擎：改为当前版本")))
			]
		];
}

TSharedRef<SWidget> SKolvexInstallDialog::MakePluginsSection()
{
	const TArray<FString> ToEnable = Report.Dependencies.GetPluginsToEnable();
	const TArray<FString> Missing = Report.Dependencies.GetMissing();

	TSharedRef<SVerticalBox> Box = SNew(SVerticalBox);
	if (ToEnable.Num() > 0)
	{
		const FString Label = KolvexText::Get(
			TEXT("Enable the plugins it needs (the .uproject is backed up; restart needed): "),
			TEXT("启用所需插件（先备份 .uproject，需重启编辑器）：")).ToString();
		Box->AddSlot()
		.AutoHeight()
		.Padding(0.0f, 8.0f, 0.0f, 2.0f)
		[
			SNew(SCheckBox)
			.IsChecked(this, &SKolvexInstallDialog::GetEnablePluginsState)
			.OnCheckStateChanged(this, &SKolvexInstallDialog::OnEnablePluginsChanged)
			[
				SNew(STextBlock)
				.Text(FText::AsCultureInvariant(Label + FString::Join(ToEnable, TEXT(", "))))
			]
		];
	}
	if (Missing.Num() > 0)
	{
		Box->AddSlot()
		.AutoHeight()
		[
			MakeListSection(
				KolvexText::Get(
					TEXT("Needs plugins that are not installed (get them yourself; the install goes ahead):"),
					TEXT("需要但未安装的插件（请自行获取，不影响安装）：")),
				Missing)
		];
	}
	return Box;
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeItemChoiceRadio(const FString& Item, EKolvexConflictChoice Value, const FText& Label)
{
	return SNew(SCheckBox)
		.Style(&InstallDialogRadioStyle())
		.IsChecked(this, &SKolvexInstallDialog::GetItemChoiceState, Item, Value)
		.OnCheckStateChanged(this, &SKolvexInstallDialog::OnItemChoiceChanged, Item, Value)
		[
			SNew(STextBlock)
			.Text(Label)
		];
}

TSharedRef<SWidget> SKolvexInstallDialog::MakeTargetRadio(EKolvexInstallTarget Value, const FText& Label)
{
	return SNew(SCheckBox)
		.Style(&InstallDialogRadioStyle())
		.IsChecked(this, &SKolvexInstallDialog::GetTargetState, Value)
		.OnCheckStateChanged(this, &SKolvexInstallDialog::OnTargetChanged, Value)
		[
			SNew(STextBlock)
			.Text(Label)
		];
}

FReply SKolvexInstallDialog::OnChooseFolderClicked()
{
	IDesktopPlatform* DesktopPlatform = FDesktopPlatformModule::Get();
	if (DesktopPlatform == nullptr)
	{
		return FReply::Handled();
	}

	const void* ParentWindow = FSlateApplication::Get().FindBestParentWindowHandleForDialogs(nullptr);
	FString Folder;
	if (DesktopPlatform->OpenDirectoryDialog(ParentWindow,
		KolvexText::Get(TEXT("Folder for the new project"), TEXT("新工程所在的文件夹")).ToString(),
		Choices.ProjectFolder, Folder))
	{
		// Picking a folder only makes sense for a project of its own, so the choice selects that target too.
		Choices.ProjectFolder = Folder;
		Choices.Target = EKolvexInstallTarget::OwnProject;
	}
	return FReply::Handled();
}

ECheckBoxState SKolvexInstallDialog::GetItemChoiceState(FString Item, EKolvexConflictChoice Value) const
{
	const EKolvexConflictChoice* Current = Choices.ItemChoices.Find(Item);
	return InstallDialogCheckState((Current != nullptr ? *Current : EKolvexConflictChoice::Skip) == Value);
}

void SKolvexInstallDialog::OnItemChoiceChanged(ECheckBoxState NewState, FString Item, EKolvexConflictChoice Value)
{
	// A radio's click always means "this one": clicking the checked radio hands in Unchecked and must keep it.
	SetItemChoice(Item, Value);
}

ECheckBoxState SKolvexInstallDialog::GetTargetState(EKolvexInstallTarget Value) const
{
	return InstallDialogCheckState(Choices.Target == Value);
}

void SKolvexInstallDialog::OnTargetChanged(ECheckBoxState NewState, EKolvexInstallTarget Value)
{
	SetTarget(Value);
}

ECheckBoxState SKolvexInstallDialog::GetSwitchEngineState() const
{
	return InstallDialogCheckState(Choices.bSwitchEngine);
}

void SKolvexInstallDialog::OnSwitchEngineChanged(ECheckBoxState NewState)
{
	SetSwitchEngine(NewState == ECheckBoxState::Checked);
}

ECheckBoxState SKolvexInstallDialog::GetEnablePluginsState() const
{
	return InstallDialogCheckState(Choices.bEnablePlugins);
}

void SKolvexInstallDialog::OnEnablePluginsChanged(ECheckBoxState NewState)
{
	SetEnablePlugins(NewState == ECheckBoxState::Checked);
}

FText SKolvexInstallDialog::GetProjectFolderText() const
{
	return FText::AsCultureInvariant(Choices.ProjectFolder);
}

namespace KolvexInstallDialog
{
	void Open(const FKolvexPackageReport& Report, const FText& Title, TFunction<void(const FKolvexInstallChoices&)> OnComplete)
	{
		const TSharedRef<FKolvexInstallDialogState> State = MakeShared<FKolvexInstallDialogState>();
		State->OnComplete = MoveTemp(OnComplete);

		const TSharedRef<SWindow> Window = SNew(SWindow)
			.Title(KolvexText::Get(TEXT("Install with Kolvex"), TEXT("Kolvex 安装")))
			.ClientSize(FVector2D(720.0f, 560.0f))
			.SupportsMaximize(false);

		const TSharedRef<SKolvexInstallDialog> Dialog = SNew(SKolvexInstallDialog)
			.Report(Report)
			.Title(Title)
			.OnDone(FSimpleDelegate::CreateLambda([State]()
			{
				Finish(State, false);
			}));

		State->Dialog = Dialog;
		State->Window = Window;
		Window->SetContent(Dialog);
		Window->SetOnWindowClosed(FOnWindowClosed::CreateLambda([State](const TSharedRef<SWindow>&)
		{
			Finish(State, true);
		}));

		FSlateApplication::Get().AddWindow(Window);
	}

	void Finish(const TSharedRef<FKolvexInstallDialogState>& State, bool bWindowClosed)
	{
		if (!State->OnComplete)
		{
			return;
		}

		FKolvexInstallChoices Choices;
		Choices.bEnablePlugins = true;
		if (const TSharedPtr<SKolvexInstallDialog> Dialog = State->Dialog.Pin())
		{
			Choices = Dialog->Choices;
		}
		if (bWindowClosed)
		{
			Choices.bCancelled = true;
		}

		// Taken out before the window is asked to close, so its closed callback finds the answer already given.
		TFunction<void(const FKolvexInstallChoices&)> Complete = MoveTemp(State->OnComplete);
		State->OnComplete = nullptr;

		if (!bWindowClosed)
		{
			if (const TSharedPtr<SWindow> Window = State->Window.Pin())
			{
				Window->RequestDestroyWindow();
			}
		}

		Complete(Choices);
	}
}
// clang-format on

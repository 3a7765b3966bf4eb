// The install window through the editor model: how it answers (Install, Cancel, the close button), the items already
// in the project with their radios, long lists, the complete-project section with its engine switch and folder
// picker, the plugin check box, the source-media line in both languages and what a bare report shows.

#include "Package/KolvexInstallPlanner.h"
#include "Package/KolvexPackageReport.h"
#include "KolvexSettings.h"
#include "KolvexTestSupport.h"
#include "Standin/StandinDesktopPlatform.h"
#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "UI/KolvexInstallDialog.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/SWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KolvexTestUtil::FTempFolder;
using KolvexTestUtil::ToStd;

namespace
{
	const FString DialogWindowTitle = TEXT("Install with Kolvex");

	FKolvexPlanItem DialogItem(const FString& Dest)
	{
		FKolvexPlanItem Item;
		Item.Source = TEXT("/nowhere/") + Dest;
		Item.Dest = Dest;
		return Item;
	}

	/** The texts of every shown text block and button below Root, in walk order. */
	TArray<FString> DialogShownTexts(const TSharedRef<SWidget>& Root)
	{
		TArray<FString> Texts;
		for (const TSharedRef<SWidget>& Widget : StandinSlateCore::GetAllWidgets(Root))
		{
			const bool bText = StandinSlateCore::IsOfType(Widget, TEXT("STextBlock"));
			const bool bButton = StandinSlateCore::IsOfType(Widget, TEXT("SButton"));
			if ((bText || bButton) && StandinSlateCore::IsShown(Widget))
			{
				// A button's label is its own text block too; list the button once.
				const TSharedPtr<SWidget> Parent = Widget->GetParentWidget();
				if (bText && Parent.IsValid() && StandinSlateCore::IsOfType(Parent.ToSharedRef(), TEXT("SButton")))
				{
					continue;
				}
				Texts.Add(Widget->GetDisplayText().ToString());
			}
		}
		return Texts;
	}

	std::string DialogJoined(const TArray<FString>& Lines)
	{
		return ToStd(FString::Join(Lines, TEXT("\n")));
	}

	/** The radio of one existing item's row: the row holds the item's path, then "Skip", then "Replace". */
	TSharedPtr<SCheckBox> DialogItemRadio(const TSharedRef<SWidget>& Root, const FString& Item, int32 RadioIndex)
	{
		for (const TSharedRef<SWidget>& Row : StandinSlateCore::FindWidgetsOfType(Root, TEXT("SHorizontalBox")))
		{
			const TArray<TSharedRef<SWidget>> Cells = StandinSlateCore::GetChildren(Row);
			if (Cells.Num() == 3 && Cells[0]->GetDisplayText().ToString() == Item)
			{
				return StaticCastSharedRef<SCheckBox>(Cells[1 + RadioIndex]);
			}
		}
		return nullptr;
	}

	/**
	 * English texts, an empty window list and folder picker for every test; a scratch project folder "proj" for
	 * reports whose items must already exist.
	 */
	class KolvexInstallDialogTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			SavedLanguage = GetDefault<UKolvexSettings>()->Language;
			GetMutableDefault<UKolvexSettings>()->Language = TEXT("en");
			StandinSlate::Reset();
			StandinDesktopPlatform::Reset();
			Root.Write("proj/Proj.uproject", "{ \"EngineAssociation\": \"4.26\" }");
		}

		void TearDown() override
		{
			StandinSlate::Reset();
			StandinDesktopPlatform::Reset();
			GetMutableDefault<UKolvexSettings>()->Language = SavedLanguage;
		}

		/** A plan for "proj" whose items go to Dests; a Dest whose name is in Existing is created in the project first. */
		FKolvexPackageReport Report(const TArray<FString>& Dests, const TArray<FString>& Existing = {}) const
		{
			FKolvexPackageReport Result;
			Result.Plan.ProjectDir = Root.Path("proj");
			Result.Plan.PackageDir = Root.Path("stage");
			Result.Plan.Contents = static_cast<uint8>(EKolvexPackageContent::Content);
			for (const FString& Dest : Dests)
			{
				Result.Plan.Items.Add(DialogItem(Dest));
			}
			for (const FString& Dest : Existing)
			{
				Root.Write("proj/" + ToStd(Dest) + "/Old.txt", "old");
			}
			return Result;
		}

		/** Builds the dialog alone, as a caller without a window does. */
		static TSharedRef<SKolvexInstallDialog> Build(const FKolvexPackageReport& Report, const TCHAR* Title = TEXT("Forest Pack"))
		{
			return SNew(SKolvexInstallDialog)
				.Report(Report)
				.Title(FText::FromString(Title));
		}

		/** Opens the window for Report; every answer lands in Answers. Returns the window's dialog. */
		TSharedRef<SKolvexInstallDialog> Open(const FKolvexPackageReport& Report)
		{
			KolvexInstallDialog::Open(Report, FText::FromString(TEXT("Forest Pack")),
				[this](const FKolvexInstallChoices& Choices)
				{
					Answers.Add(Choices);
				});
			const TSharedPtr<SWindow> Window = StandinSlateCore::FindWindowByTitle(DialogWindowTitle);
			EXPECT_TRUE(Window.IsValid());
			const TSharedRef<SWidget> Content = Window->GetContent();
			EXPECT_TRUE(StandinSlateCore::IsOfType(Content, TEXT("SKolvexInstallDialog"))) << ToStd(StandinSlateCore::DumpTree(Content));
			return StaticCastSharedRef<SKolvexInstallDialog>(Content);
		}

		static bool ClickButton(const TSharedRef<SWidget>& Root, const FString& Text)
		{
			const TSharedPtr<SWidget> Button = StandinSlateCore::FindWidgetByText(Root, Text, TEXT("SButton"));
			return Button.IsValid() && StandinSlate::Click(Button.ToSharedRef());
		}

		TArray<FKolvexInstallChoices> Answers;
		FTempFolder Root{"kolvex-dialog"};
		FString SavedLanguage;
	};

	class KolvexInstallDialogWindow : public KolvexInstallDialogTest
	{
	};

	class KolvexInstallDialogContent : public KolvexInstallDialogTest
	{
	};

	class KolvexInstallDialogProject : public KolvexInstallDialogTest
	{
	};
}

TEST_F(KolvexInstallDialogWindow, InstallAnswersOnceAndTheWindowGoesAtTheNextStep)
{
	const TSharedRef<SKolvexInstallDialog> Dialog = Open(Report({TEXT("Content/Props"), TEXT("Content/Trees")}, {TEXT("Content/Props")}));
	const TSharedPtr<SWindow> Window = StandinSlateCore::FindWindowByTitle(DialogWindowTitle);
	ASSERT_TRUE(Window.IsValid());
	EXPECT_EQ(Window->GetClientSizeInScreen(), FVector2D(720.0f, 560.0f));
	EXPECT_FALSE(Window->HasMaximizeBox());
	EXPECT_TRUE(Window->HasMinimizeBox());

	const TSharedPtr<SCheckBox> Replace = DialogItemRadio(Dialog, TEXT("Content/Props"), 1);
	ASSERT_TRUE(Replace.IsValid()) << ToStd(StandinSlateCore::DumpTree(Dialog));
	ASSERT_TRUE(StandinSlate::Toggle(Replace.ToSharedRef()));
	ASSERT_TRUE(ClickButton(Dialog, TEXT("Install")));

	ASSERT_EQ(Answers.Num(), 1);
	EXPECT_FALSE(Answers[0].bCancelled);
	EXPECT_EQ(Answers[0].ItemChoices.FindRef(TEXT("Content/Props")), EKolvexConflictChoice::Replace);
	EXPECT_EQ(Answers[0].ProjectFolder, Root.Path());

	// The window is asked to close, not destroyed under the button's handler; the next step removes it.
	EXPECT_TRUE(Window->IsDestroyRequested());
	StandinSlate::PumpSlate();
	EXPECT_FALSE(StandinSlateCore::FindWindowByTitle(DialogWindowTitle).IsValid());
	EXPECT_EQ(Answers.Num(), 1);
}

// Cancel and the title bar's close button both answer cancelled, once, with the choices as the user left them.
TEST_F(KolvexInstallDialogWindow, CancelAndTheCloseButtonAnswerCancelled)
{
	for (const bool bCloseButton : {false, true})
	{
		SCOPED_TRACE(bCloseButton ? "close button" : "Cancel");
		Answers.Reset();
		const TSharedRef<SKolvexInstallDialog> Dialog = Open(Report({TEXT("Content/Props")}, {TEXT("Content/Props")}));
		Dialog->SetItemChoice(TEXT("Content/Props"), EKolvexConflictChoice::Replace);
		const TSharedRef<SWindow> Window = StandinSlateCore::FindWindowByTitle(DialogWindowTitle).ToSharedRef();
		if (bCloseButton)
		{
			StandinSlateCore::CloseWindow(Window);
		}
		else
		{
			ASSERT_TRUE(ClickButton(Dialog, TEXT("Cancel")));
			StandinSlate::PumpSlate();
		}

		ASSERT_EQ(Answers.Num(), 1);
		EXPECT_TRUE(Answers[0].bCancelled);
		EXPECT_EQ(Answers[0].ItemChoices.FindRef(TEXT("Content/Props")), EKolvexConflictChoice::Replace);
		EXPECT_FALSE(StandinSlateCore::FindWindowByTitle(DialogWindowTitle).IsValid());
	}
}

// The answer's callbacks hold the widgets only weakly: once the window is gone, nothing keeps it or its dialog alive.
TEST_F(KolvexInstallDialogWindow, NothingOutlivesTheClosedWindow)
{
	for (const bool bCloseButton : {false, true})
	{
		SCOPED_TRACE(bCloseButton ? "close button" : "Install");
		const TWeakPtr<SKolvexInstallDialog> Dialog = Open(Report({TEXT("Content/Props")}, {TEXT("Content/Props")}));
		const TWeakPtr<SWindow> Window = StandinSlateCore::FindWindowByTitle(DialogWindowTitle);
		if (bCloseButton)
		{
			StandinSlateCore::CloseWindow(Window.Pin().ToSharedRef());
		}
		else
		{
			ASSERT_TRUE(ClickButton(Dialog.Pin().ToSharedRef(), TEXT("Install")));
			StandinSlate::PumpSlate();
		}
		EXPECT_FALSE(Window.IsValid());
		EXPECT_FALSE(Dialog.IsValid());
	}
	EXPECT_EQ(Answers.Num(), 2);
}

// Should the dialog be gone before the answer, the answer is the plain defaults, plugins enabled; still only once.
TEST_F(KolvexInstallDialogWindow, FinishWithoutTheDialogAnswersTheDefaultsOnce)
{
	for (const bool bWindowClosed : {false, true})
	{
		SCOPED_TRACE(bWindowClosed ? "closed" : "button");
		const TSharedRef<FKolvexInstallDialogState> State = MakeShared<FKolvexInstallDialogState>();
		State->OnComplete = [this](const FKolvexInstallChoices& Choices)
		{
			Answers.Add(Choices);
		};
		Answers.Reset();
		KolvexInstallDialog::Finish(State, bWindowClosed);
		KolvexInstallDialog::Finish(State, true);

		ASSERT_EQ(Answers.Num(), 1);
		EXPECT_EQ(Answers[0].bCancelled, bWindowClosed);
		EXPECT_TRUE(Answers[0].bEnablePlugins);
		EXPECT_EQ(Answers[0].ItemChoices.Num(), 0);
		EXPECT_EQ(Answers[0].Target, EKolvexInstallTarget::AddToThisProject);
		EXPECT_TRUE(Answers[0].ProjectFolder.IsEmpty());
		EXPECT_FALSE(Answers[0].bSwitchEngine);
	}
}

// Several windows may be open at once; each answers for itself.
TEST_F(KolvexInstallDialogWindow, TwoWindowsAnswerEachForItsOwnItem)
{
	const TSharedRef<SKolvexInstallDialog> First = Open(Report({TEXT("Content/Props")}));
	TArray<FKolvexInstallChoices> SecondAnswers;
	KolvexInstallDialog::Open(Report({TEXT("Content/Trees")}), FText::FromString(TEXT("Tree Pack")),
		[&SecondAnswers](const FKolvexInstallChoices& Choices)
		{
			SecondAnswers.Add(Choices);
		});
	ASSERT_EQ(StandinSlateCore::GetWindows().Num(), 2);

	ASSERT_TRUE(ClickButton(First, TEXT("Install")));
	StandinSlate::PumpSlate();
	ASSERT_EQ(StandinSlateCore::GetWindows().Num(), 1);
	EXPECT_TRUE(SecondAnswers.IsEmpty());
	StandinSlateCore::CloseWindow(StandinSlateCore::GetWindows()[0]);

	ASSERT_EQ(Answers.Num(), 1);
	EXPECT_FALSE(Answers[0].bCancelled);
	ASSERT_EQ(SecondAnswers.Num(), 1);
	EXPECT_TRUE(SecondAnswers[0].bCancelled);
}

TEST_F(KolvexInstallDialogContent, BareReportShowsTitlePlacedItemsAndTheTwoButtons)
{
	const TSharedRef<SKolvexInstallDialog> Dialog = Build(Report({TEXT("Content/Props"), TEXT("Plugins/TreeTools")}));
	EXPECT_EQ(DialogJoined(DialogShownTexts(Dialog)),
		"Forest Pack\nWill be placed in this project:\nContent/Props\nPlugins/TreeTools\nInstall\nCancel");
	EXPECT_TRUE(StandinSlateCore::FindWidgetsOfType(Dialog, TEXT("SCheckBox")).IsEmpty()) << ToStd(StandinSlateCore::DumpTree(Dialog));
}

// Existing items are listed ignoring case, each starting at Skip; Replace on one sets only that one, and clicking a
// radio that is already checked keeps it.
TEST_F(KolvexInstallDialogContent, ExistingItemsSortedWithSkipAndReplaceSetsOnlyItsItem)
{
	const TArray<FString> Dests = {TEXT("Content/zeta"), TEXT("Content/alpha"), TEXT("Content/Beta")};
	const TSharedRef<SKolvexInstallDialog> Dialog = Build(Report(Dests, Dests));
	ASSERT_EQ(Dialog->Choices.ItemChoices.Num(), 3);

	const TArray<FString> Texts = DialogShownTexts(Dialog);
	const int32 Heading = Texts.IndexOfByKey(TEXT("Already in the project (replaced items are moved to Saved/Kolvex/Backups first):"));
	ASSERT_NE(Heading, INDEX_NONE) << DialogJoined(Texts);
	const TArray<FString> Rows(Texts.GetData() + Heading + 1, 9);
	EXPECT_EQ(DialogJoined(Rows), "Content/alpha\nSkip\nReplace\nContent/Beta\nSkip\nReplace\nContent/zeta\nSkip\nReplace");

	for (const FString& Dest : Dests)
	{
		const TSharedPtr<SCheckBox> Skip = DialogItemRadio(Dialog, Dest, 0);
		ASSERT_TRUE(Skip.IsValid()) << ToStd(Dest);
		EXPECT_TRUE(Skip->IsChecked()) << ToStd(Dest);
		EXPECT_EQ(ToStd(Skip->GetStyle() != nullptr ? Skip->GetStyle()->StyleName.ToString() : FString()), "RadioButton");
		EXPECT_FALSE(DialogItemRadio(Dialog, Dest, 1)->IsChecked()) << ToStd(Dest);
	}

	const TSharedRef<SCheckBox> BetaReplace = DialogItemRadio(Dialog, TEXT("Content/Beta"), 1).ToSharedRef();
	for (int32 Click = 0; Click < 2; ++Click)
	{
		ASSERT_TRUE(StandinSlate::Toggle(BetaReplace));
		EXPECT_EQ(Dialog->Choices.ItemChoices.FindRef(TEXT("Content/Beta")), EKolvexConflictChoice::Replace) << "click " << Click;
		EXPECT_EQ(Dialog->Choices.ItemChoices.FindRef(TEXT("Content/alpha")), EKolvexConflictChoice::Skip);
		EXPECT_EQ(Dialog->Choices.ItemChoices.FindRef(TEXT("Content/zeta")), EKolvexConflictChoice::Skip);
		EXPECT_TRUE(BetaReplace->IsChecked());
		EXPECT_FALSE(DialogItemRadio(Dialog, TEXT("Content/Beta"), 0)->IsChecked());
	}

	ASSERT_TRUE(StandinSlate::Toggle(DialogItemRadio(Dialog, TEXT("Content/Beta"), 0).ToSharedRef()));
	EXPECT_EQ(Dialog->Choices.ItemChoices.FindRef(TEXT("Content/Beta")), EKolvexConflictChoice::Skip);
}

TEST_F(KolvexInstallDialogContent, SetItemChoiceIgnoresUnknownItems)
{
	const TSharedRef<SKolvexInstallDialog> Dialog = Build(Report({TEXT("Content/Props"), TEXT("Content/Trees")}, {TEXT("Content/Props")}));
	Dialog->SetItemChoice(TEXT("Content/Trees"), EKolvexConflictChoice::Replace);
	Dialog->SetItemChoice(TEXT("Content/Nothing"), EKolvexConflictChoice::Replace);
	ASSERT_EQ(Dialog->Choices.ItemChoices.Num(), 1);
	EXPECT_EQ(Dialog->Choices.ItemChoices.FindRef(TEXT("Content/Props")), EKolvexConflictChoice::Skip);

	Dialog->SetItemChoice(TEXT("Content/Props"), EKolvexConflictChoice::Replace);
	EXPECT_EQ(Dialog->Choices.ItemChoices.FindRef(TEXT("Content/Props")), EKolvexConflictChoice::Replace);
	EXPECT_TRUE(DialogItemRadio(Dialog, TEXT("Content/Props"), 1)->IsChecked());
}

// A list shows at most 50 lines; the rest are counted in one line.
TEST_F(KolvexInstallDialogContent, LongListsShowFiftyLinesAndCountTheRest)
{
	struct FCase
	{
		int32 Lines;
		const char* Overflow;
	};
	for (const FCase& Case : std::vector<FCase>{{50, nullptr}, {51, "\xE2\x80\xA6 +1"}, {120, "\xE2\x80\xA6 +70"}})
	{
		SCOPED_TRACE(Case.Lines);
		FKolvexPackageReport Source = Report({TEXT("Content/Props")});
		for (int32 Index = 0; Index < Case.Lines; ++Index)
		{
			Source.Plan.Leftovers.Add(FString::Printf(TEXT("Extras/file%03d.txt"), Index));
		}
		const TArray<FString> Texts = DialogShownTexts(Build(Source));

		const int32 Heading = Texts.IndexOfByKey(TEXT("Not installed:"));
		ASSERT_NE(Heading, INDEX_NONE) << DialogJoined(Texts);
		const int32 Expected = FMath::Min(Case.Lines, 50);
		for (int32 Index = 0; Index < Expected; ++Index)
		{
			ASSERT_EQ(ToStd(Texts[Heading + 1 + Index]), ToStd(FString::Printf(TEXT("Extras/file%03d.txt"), Index)));
		}
		const FString After = Texts[Heading + 1 + Expected];
		EXPECT_EQ(ToStd(After), Case.Overflow != nullptr ? Case.Overflow : "Install");
	}
}

TEST_F(KolvexInstallDialogContent, FindingsSettingsAndMissingPluginsGetTheirSections)
{
	FKolvexPackageReport Source = Report({TEXT("Plugins/TreeTools")});
	Source.Compatibility.Findings.Add({EKolvexFindingKind::CompilesOnRestart, TEXT("TreeTools"), TEXT("compiles at the next start")});
	Source.Plan.ConfigSections.Add(TEXT("DefaultEngine.ini [/Script/Engine.RendererSettings]"));
	Source.Dependencies.Requirements.Add(FKolvexRequirement{TEXT("Water"), EKolvexRequirementState::Missing});

	EXPECT_EQ(DialogJoined(DialogShownTexts(Build(Source))),
		"Forest Pack\nWill be placed in this project:\nPlugins/TreeTools\n"
		"Needs plugins that are not installed (get them yourself; the install goes ahead):\nWater\n"
		"Notes:\nTreeTools: compiles at the next start\n"
		"Settings this project will not get (from its Config):\nDefaultEngine.ini [/Script/Engine.RendererSettings]\n"
		"Install\nCancel");
}

TEST_F(KolvexInstallDialogContent, PluginBoxCheckedWithTheNamesAndUncheckingClearsIt)
{
	FKolvexPackageReport Source = Report({TEXT("Content/Props")});
	Source.Dependencies.Requirements.Add(FKolvexRequirement{TEXT("Water"), EKolvexRequirementState::Disabled});
	Source.Dependencies.Requirements.Add(FKolvexRequirement{TEXT("Lumber"), EKolvexRequirementState::Missing});
	Source.Dependencies.Requirements.Add(FKolvexRequirement{TEXT("Paper2D"), EKolvexRequirementState::Disabled});
	const TSharedRef<SKolvexInstallDialog> Dialog = Build(Source);
	EXPECT_TRUE(Dialog->Choices.bEnablePlugins);

	const TArray<TSharedRef<SWidget>> Boxes = StandinSlateCore::FindWidgetsOfType(Dialog, TEXT("SCheckBox"));
	ASSERT_EQ(Boxes.Num(), 1) << ToStd(StandinSlateCore::DumpTree(Dialog));
	const TSharedRef<SCheckBox> Box = StaticCastSharedRef<SCheckBox>(Boxes[0]);
	EXPECT_EQ(ToStd(Box->GetDisplayText().ToString()),
		"Enable the plugins it needs (the .uproject is backed up; restart needed): Water, Paper2D");
	EXPECT_TRUE(Box->IsChecked());

	ASSERT_TRUE(StandinSlate::Toggle(Box));
	EXPECT_FALSE(Dialog->Choices.bEnablePlugins);
	EXPECT_FALSE(Box->IsChecked());
	ASSERT_TRUE(StandinSlate::Toggle(Box));
	EXPECT_TRUE(Dialog->Choices.bEnablePlugins);
}

// Four media files add one placed line, its word in the language of the moment; the format itself stays the same.
TEST_F(KolvexInstallDialogContent, SourceMediaLineInBothLanguages)
{
	FKolvexPackageReport Source;
	Source.Plan.ProjectDir = Root.Path("proj");
	Source.Plan.Contents = static_cast<uint8>(EKolvexPackageContent::SourceMedia);
	for (const TCHAR* Name : {TEXT("a.fbx"), TEXT("b.obj"), TEXT("c.gltf"), TEXT("d.png")})
	{
		Source.Plan.SourceMedia.Add(Root.Path("stage") / Name);
	}

	struct FCase
	{
		const TCHAR* Language;
		const char* Expected;
	};
	for (const FCase& Case : std::vector<FCase>{
		{TEXT("en"), "Forest Pack\nWill be placed in this project:\n/Game/import (4)\nInstall\nCancel"},
		{TEXT("zh"), "Forest Pack\n\xE5\xB0\x86\xE6\x94\xBE\xE5\x88\xB0\xE6\x9C\xAC\xE5\xB7\xA5\xE7\xA8\x8B\xEF\xBC\x9A\n"
			"/Game/\xE5\xAF\xBC\xE5\x85\xA5 (4)\n\xE5\xAE\x89\xE8\xA3\x85\n\xE5\x8F\x96\xE6\xB6\x88"}})
	{
		SCOPED_TRACE(ToStd(Case.Language));
		GetMutableDefault<UKolvexSettings>()->Language = Case.Language;
		EXPECT_EQ(DialogJoined(DialogShownTexts(Build(Source))), Case.Expected);
	}

	KolvexInstallDialog::Open(Source, FText::FromString(TEXT("Forest Pack")), [](const FKolvexInstallChoices&) {});
	EXPECT_TRUE(StandinSlateCore::FindWindowByTitle(TEXT("Kolvex \u5B89\u88C5")).IsValid());
}

// The engine switch shows only for a project older than this editor, unchecked; a newer, equal or unknown
// association hides it whichever target is chosen.
TEST_F(KolvexInstallDialogProject, EngineSwitchOnlyForAnOlderAssociation)
{
	struct FCase
	{
		const char* ProjectFile;
		bool bShown;
	};
	const std::vector<FCase> Cases = {
		{"{ \"FileVersion\": 3, \"EngineAssociation\": \"4.25\" }", true},
		{"{ \"FileVersion\": 3, \"EngineAssociation\": \"4.26\" }", false},
		{"{ \"FileVersion\": 3, \"EngineAssociation\": \"4.27\" }", false},
		{"{ \"FileVersion\": 3, \"EngineAssociation\": \"{6B2A7C1E-0000-0000-0000-000000000000}\" }", false},
	};
	const FString SwitchText = TEXT("It was made with an older engine: switch it to this one");
	for (size_t Index = 0; Index < Cases.size(); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Case.ProjectFile);
		const std::string Stage = "stage" + std::to_string(Index);
		Root.Write(Stage + "/Game/Game.uproject", Case.ProjectFile);
		Root.Write(Stage + "/Game/Content/Maps/Main.umap", "map");
		Root.Write(Stage + "/Game/Config/DefaultGame.ini", "[/Script/EngineSettings.GeneralProjectSettings]\n");
		FKolvexPackageReport Source;
		Source.Plan = KolvexInstall::Classify(Root.Path(Stage), Root.Path("proj"));
		ASSERT_FALSE(Source.Plan.ProjectFile.IsEmpty());

		const TSharedRef<SKolvexInstallDialog> Dialog = Build(Source);
		const TSharedPtr<SWidget> Switch = StandinSlateCore::FindWidgetByText(Dialog, SwitchText, TEXT("SCheckBox"));
		ASSERT_TRUE(Switch.IsValid()) << ToStd(StandinSlateCore::DumpTree(Dialog));
		EXPECT_EQ(StandinSlateCore::IsShown(Switch.ToSharedRef()), Case.bShown);
		EXPECT_TRUE(StandinSlateCore::FindWidgetByText(Dialog, TEXT("This is a complete project:")).IsValid());
		EXPECT_TRUE(DialogShownTexts(Dialog).Contains(TEXT("DefaultGame.ini [/Script/EngineSettings.GeneralProjectSettings]")))
			<< DialogJoined(DialogShownTexts(Dialog));

		Dialog->SetTarget(EKolvexInstallTarget::OwnProject);
		EXPECT_EQ(StandinSlateCore::IsShown(Switch.ToSharedRef()), Case.bShown);
		if (Case.bShown)
		{
			EXPECT_FALSE(StaticCastSharedRef<SCheckBox>(Switch.ToSharedRef())->IsChecked());
			ASSERT_TRUE(StandinSlate::Toggle(Switch.ToSharedRef()));
			EXPECT_TRUE(Dialog->Choices.bSwitchEngine);
		}
	}
}

TEST_F(KolvexInstallDialogProject, TargetRadiosFollowTheChoice)
{
	Root.Write("stage/Game/Game.uproject", "{ \"FileVersion\": 3, \"EngineAssociation\": \"4.26\" }");
	FKolvexPackageReport Source;
	Source.Plan = KolvexInstall::Classify(Root.Path("stage"), Root.Path("proj"));
	const TSharedRef<SKolvexInstallDialog> Dialog = Build(Source);
	const TSharedRef<SCheckBox> This = StaticCastSharedRef<SCheckBox>(StandinSlateCore::FindWidgetByText(Dialog,
		TEXT("Add its content and plugins to this project (its Config is not copied)"), TEXT("SCheckBox")).ToSharedRef());
	const TSharedRef<SCheckBox> Own = StaticCastSharedRef<SCheckBox>(
		StandinSlateCore::FindWidgetByText(Dialog, TEXT("Make it its own project in:"), TEXT("SCheckBox")).ToSharedRef());
	EXPECT_TRUE(This->IsChecked());
	EXPECT_FALSE(Own->IsChecked());

	ASSERT_TRUE(StandinSlate::Toggle(Own));
	EXPECT_EQ(Dialog->Choices.Target, EKolvexInstallTarget::OwnProject);
	ASSERT_TRUE(StandinSlate::Toggle(Own));
	EXPECT_EQ(Dialog->Choices.Target, EKolvexInstallTarget::OwnProject);
	EXPECT_TRUE(Own->IsChecked());
	EXPECT_FALSE(This->IsChecked());
	ASSERT_TRUE(StandinSlate::Toggle(This));
	EXPECT_EQ(Dialog->Choices.Target, EKolvexInstallTarget::AddToThisProject);
}

// "Choose…" with a folder picked sets the folder and the own-project target, and the folder text follows at once; a
// cancelled picker, or no desktop platform at all, changes nothing.
TEST_F(KolvexInstallDialogProject, ChooseFolderSetsFolderAndTargetOnlyWhenPicked)
{
	Root.Write("stage/Game/Game.uproject", "{ \"FileVersion\": 3, \"EngineAssociation\": \"4.26\" }");
	FKolvexPackageReport Source;
	Source.Plan = KolvexInstall::Classify(Root.Path("stage"), Root.Path("proj"));
	const FString Proposed = Root.Path();
	const FString Picked = Root.Path("elsewhere");

	enum class EPicker
	{
		Folder,
		Cancel,
		Unavailable,
	};
	for (const EPicker Picker : {EPicker::Cancel, EPicker::Unavailable, EPicker::Folder})
	{
		SCOPED_TRACE(static_cast<int>(Picker));
		StandinDesktopPlatform::Reset();
		const TSharedRef<SKolvexInstallDialog> Dialog = Build(Source);
		EXPECT_EQ(Dialog->Choices.ProjectFolder, Proposed);
		ASSERT_TRUE(StandinSlateCore::FindWidgetByText(Dialog, Proposed, TEXT("STextBlock")).IsValid()) << ToStd(StandinSlateCore::DumpTree(Dialog));
		switch (Picker)
		{
		case EPicker::Folder:
			StandinDesktopPlatform::QueueFolder(Picked);
			break;
		case EPicker::Cancel:
			StandinDesktopPlatform::QueueCancel();
			break;
		case EPicker::Unavailable:
			StandinDesktopPlatform::SetUnavailable(true);
			break;
		}

		ASSERT_TRUE(ClickButton(Dialog, TEXT("Choose\u2026")));

		const TArray<StandinDesktopPlatform::FDirectoryDialogCall> Calls = StandinDesktopPlatform::GetDirectoryDialogCalls();
		if (Picker == EPicker::Unavailable)
		{
			EXPECT_TRUE(Calls.IsEmpty());
		}
		else
		{
			ASSERT_EQ(Calls.Num(), 1);
			EXPECT_EQ(ToStd(Calls[0].Title), "Folder for the new project");
			EXPECT_EQ(Calls[0].DefaultPath, Proposed);
		}
		const bool bPicked = Picker == EPicker::Folder;
		EXPECT_EQ(Dialog->Choices.ProjectFolder, bPicked ? Picked : Proposed);
		EXPECT_EQ(Dialog->Choices.Target, bPicked ? EKolvexInstallTarget::OwnProject : EKolvexInstallTarget::AddToThisProject);
		EXPECT_EQ(StandinSlateCore::FindWidgetByText(Dialog, Picked, TEXT("STextBlock")).IsValid(), bPicked);
		EXPECT_EQ(StandinSlateCore::FindWidgetByText(Dialog, Proposed, TEXT("STextBlock")).IsValid(), !bPicked);
	}
}

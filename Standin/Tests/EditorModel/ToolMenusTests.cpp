#include "EditorModelTestSupport.h"

#include "Standin/StandinSlate.h"
#include "Standin/StandinToolMenus.h"
#include "ToolMenus.h"

namespace
{
	/** Registers one toolbar button and one menu entry under itself, as a module does. */
	class FToolMenusTestOwner
	{
	public:
		explicit FToolMenusTestOwner(const FString& InPrefix)
			: Prefix(InPrefix)
		{
		}

		void RegisterMenus()
		{
			++Registrations;
			FToolMenuOwnerScoped OwnerScoped(this);
			UToolMenu* ToolBar = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.LevelEditorToolBar"));
			FToolMenuSection& Settings = ToolBar->FindOrAddSection(TEXT("Settings"));
			Settings.AddEntry(FToolMenuEntry::InitToolBarButton(FName(*(Prefix + TEXT("Button"))),
				FUIAction(FExecuteAction::CreateRaw(this, &FToolMenusTestOwner::Open)),
				FText::FromString(TEXT("Kolvex")), FText::FromString(TEXT("Browse")), FSlateIcon(TEXT("KolvexStyle"), TEXT("Kolvex.Icon"))));
			UToolMenu* Window = UToolMenus::Get()->ExtendMenu(TEXT("LevelEditor.MainMenu.Window"));
			Window->FindOrAddSection(TEXT("Kolvex")).AddMenuEntry(FName(*(Prefix + TEXT("Entry"))), FText::FromString(TEXT("Kolvex")), FText::FromString(TEXT("Browse")),
				FSlateIcon(TEXT("KolvexStyle"), TEXT("Kolvex.Icon")), FUIAction(FExecuteAction::CreateRaw(this, &FToolMenusTestOwner::Open)));
		}

		void Open()
		{
			++Opened;
		}

		FString Prefix;
		int32 Registrations = 0;
		int32 Opened = 0;
	};

	class ToolMenusTest : public FEditorModelTest
	{
	};
}

TEST_F(ToolMenusTest, StartupCallbackRunsAtOnceWhenReadyAndLaterOtherwise)
{
	FToolMenusTestOwner Early(TEXT("Early"));
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Early, &FToolMenusTestOwner::RegisterMenus));
	EXPECT_EQ(Early.Registrations, 0);
	EXPECT_TRUE(StandinToolMenus::HasPendingStartupCallbackFor(&Early));

	StandinSlate::SetInitialized(false);
	StandinToolMenus::SetMenusReady();
	EXPECT_EQ(Early.Registrations, 0) << "nothing runs while Slate is not initialised";

	StandinSlate::SetInitialized(true);
	StandinToolMenus::SetMenusReady();
	EXPECT_EQ(Early.Registrations, 1);
	EXPECT_EQ(StandinToolMenus::GetPendingStartupCallbackCount(), 0);

	FToolMenusTestOwner Late(TEXT("Late"));
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Late, &FToolMenusTestOwner::RegisterMenus));
	EXPECT_EQ(Late.Registrations, 1) << "ready menus run the callback at once";
	EXPECT_EQ(Early.Registrations, 1);

	const TOptional<StandinToolMenus::FEntryRecord> Button = StandinToolMenus::FindEntry(TEXT("EarlyButton"));
	ASSERT_TRUE(Button.IsSet());
	EXPECT_EQ(Button->MenuName, FName(TEXT("LevelEditor.LevelEditorToolBar")));
	EXPECT_EQ(Button->SectionName, FName(TEXT("Settings")));
	EXPECT_EQ(Button->Entry.Type, EMultiBlockType::ToolBarButton);
	EXPECT_EQ(Button->Entry.Label.Get().ToString(), TEXT("Kolvex"));
	EXPECT_EQ(Button->Entry.Icon.Get(), FSlateIcon(TEXT("KolvexStyle"), TEXT("Kolvex.Icon")));
	EXPECT_EQ(Button->Entry.UserInterfaceActionType, EUserInterfaceActionType::Button);
	EXPECT_TRUE(Button->Entry.TutorialHighlightName.IsNone());
	EXPECT_EQ(Button->Entry.Owner, FToolMenuOwner(&Early));
	const TOptional<StandinToolMenus::FEntryRecord> Entry = StandinToolMenus::FindEntry(TEXT("LateEntry"));
	ASSERT_TRUE(Entry.IsSet());
	EXPECT_EQ(Entry->Entry.Type, EMultiBlockType::MenuEntry);
	EXPECT_EQ(StandinToolMenus::GetEntries().Num(), 4) << "both owners' entries, sections found again rather than doubled";
	EXPECT_EQ(UToolMenus::Get()->FindMenu(TEXT("LevelEditor.LevelEditorToolBar"))->GetSections().Num(), 1);
}

TEST_F(ToolMenusTest, RemovalByOwnerTouchesOnlyThatOwner)
{
	FToolMenusTestOwner First(TEXT("First"));
	FToolMenusTestOwner Second(TEXT("Second"));
	StandinToolMenus::SetMenusReady();
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&First, &FToolMenusTestOwner::RegisterMenus));
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Second, &FToolMenusTestOwner::RegisterMenus));

	UToolMenus::UnregisterOwner(&First);
	TArray<FString> Names;
	for (const StandinToolMenus::FEntryRecord& Record : StandinToolMenus::GetEntries())
	{
		Names.Add(Record.Entry.Name.ToString());
	}
	EXPECT_EQ(Names, TArray<FString>({TEXT("SecondButton"), TEXT("SecondEntry")}));

	// Kept callbacks go by their object too.
	StandinToolMenus::Reset();
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&First, &FToolMenusTestOwner::RegisterMenus));
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Second, &FToolMenusTestOwner::RegisterMenus));
	UToolMenus::UnRegisterStartupCallback(&First);
	EXPECT_FALSE(StandinToolMenus::HasPendingStartupCallbackFor(&First));
	EXPECT_TRUE(StandinToolMenus::HasPendingStartupCallbackFor(&Second));
	StandinToolMenus::SetMenusReady();
	EXPECT_EQ(First.Registrations, 1) << "only its first, earlier registration";
	EXPECT_EQ(Second.Registrations, 2);
}

TEST_F(ToolMenusTest, EntryActionRunsAsAClick)
{
	FToolMenusTestOwner Owner(TEXT("Open"));
	StandinToolMenus::SetMenusReady();
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Owner, &FToolMenusTestOwner::RegisterMenus));
	EXPECT_TRUE(StandinToolMenus::ExecuteEntry(TEXT("OpenButton")));
	EXPECT_TRUE(StandinToolMenus::ExecuteEntry(TEXT("openentry"))) << "entry names ignore case";
	EXPECT_EQ(Owner.Opened, 2);
	EXPECT_FALSE(StandinToolMenus::ExecuteEntry(TEXT("NoSuchEntry")));
}

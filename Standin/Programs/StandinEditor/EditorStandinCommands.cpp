/*
 * Runs the console commands whose first word is "Standin": one logs the widget trees of the open
 * windows and live tabs, the other executes a registered menu entry by name. IsStandinCommand
 * tests the first word; Exec drops that word unchecked, so callers need to ask IsStandinCommand
 * first. A false result from Exec comes with a warning in the log.
 */
#include "EditorStandinCommands.h"

#include "Standin/StandinSlate.h"
#include "Standin/StandinSlateCore.h"
#include "Standin/StandinToolMenus.h"
#include "Widgets/SWindow.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

namespace
{
	const TCHAR* const StandinCommandPrefix = TEXT("Standin");

	/** Logs a dumped tree line by line, so each line carries the log's prefix. */
	void LogStandinTree(const FString& Tree)
	{
		TArray<FString> Lines;
		Tree.ParseIntoArrayLines(Lines);
		for (const FString& Line : Lines)
		{
			UE_LOG(LogStandin, Display, TEXT("  %s"), *Line);
		}
	}

	bool RunStandinDumpUI()
	{
		const TArray<TSharedRef<SWindow>> Windows = StandinSlateCore::GetWindows();
		const TArray<TSharedRef<SDockTab>> Tabs = StandinSlate::GetLiveTabs();
		UE_LOG(LogStandin, Display, TEXT("UI dump: %d open window(s), %d live tab(s)"), Windows.Num(), Tabs.Num());
		for (const TSharedRef<SWindow>& Window : Windows)
		{
			UE_LOG(LogStandin, Display, TEXT("Window \"%s\":"), *Window->GetTitle().ToString());
			LogStandinTree(StandinSlateCore::DumpTree(Window));
		}
		for (const TSharedRef<SDockTab>& Tab : Tabs)
		{
			UE_LOG(LogStandin, Display, TEXT("Tab \"%s\":"), *Tab->GetTabLabel().ToString());
			LogStandinTree(StandinSlateCore::DumpTree(Tab));
		}
		return true;
	}

	bool RunStandinMenu(const FString& EntryName)
	{
		if (EntryName.IsEmpty())
		{
			UE_LOG(LogStandin, Warning, TEXT("Standin Menu needs an entry name, for example: Standin Menu OpenKolvex"));
			return false;
		}
		// Looked up separately from the execution below, so an unknown name and an entry that
		// cannot run now get different warnings.
		if (!StandinToolMenus::FindEntry(FName(*EntryName)).IsSet())
		{
			UE_LOG(LogStandin, Warning, TEXT("No menu entry named %s is registered"), *EntryName);
			return false;
		}
		if (!StandinToolMenus::ExecuteEntry(FName(*EntryName)))
		{
			UE_LOG(LogStandin, Warning, TEXT("The menu entry %s has no action that can run now"), *EntryName);
			return false;
		}
		return true;
	}
}

bool EditorStandinCommands::IsStandinCommand(const FString& Command)
{
	FString First;
	FString Rest;
	if (!Command.Split(TEXT(" "), &First, &Rest))
	{
		// A command of one word has no space to split at, so the whole text is compared.
		First = Command;
	}
	return First.Equals(StandinCommandPrefix, ESearchCase::IgnoreCase);
}

bool EditorStandinCommands::Exec(const FString& Command)
{
	FString Rest;
	if (!Command.Split(TEXT(" "), nullptr, &Rest))
	{
		Rest.Empty();
	}
	Rest.TrimStartAndEndInline();
	// Preset for a verb without an argument, since a failed Split leaves it unchanged. "Standin
	// Menu OpenKolvex" gives the verb "Menu" and the argument "OpenKolvex"; "Standin DumpUI" gives
	// "DumpUI" and an empty argument.
	FString Verb = Rest;
	FString Argument;
	if (Rest.Split(TEXT(" "), &Verb, &Argument))
	{
		Argument.TrimStartAndEndInline();
	}
	// DumpUI takes no argument; with one, it falls through to the warning at the end.
	if (Verb.Equals(TEXT("DumpUI"), ESearchCase::IgnoreCase) && Argument.IsEmpty())
	{
		return RunStandinDumpUI();
	}
	if (Verb.Equals(TEXT("Menu"), ESearchCase::IgnoreCase))
	{
		return RunStandinMenu(Argument);
	}
	UE_LOG(LogStandin, Warning, TEXT("Command not understood, ignored: %s (known: \"Standin Menu <entry name>\", \"Standin DumpUI\")"), *Command);
	return false;
}

/*
 * Turns the argument array into one FEditorCommandLine in a single pass and runs nothing itself.
 * The first argument without a leading dash becomes the project file; each dashed one is split
 * into name and value, then fills a field, is dropped as a known switch, or is kept as unknown.
 * Commands from repeated -ExecCmds add up in order.
 */
#include "EditorCommandLine.h"

namespace
{
	/** Switches of the engine's editor command line that the stand-in accepts and ignores, and its own. */
	const TCHAR* const KnownSwitches[] = {
		TEXT("ExecCmds"), TEXT("TestExit"), TEXT("abslog"), TEXT("unattended"), TEXT("nopause"), TEXT("nosplash"),
		TEXT("NullRHI"), TEXT("log"), TEXT("stdout"), TEXT("FullStdOutLogOutput"), TEXT("StandinWatchdog"),
	};

	FString Unquote(const FString& Value)
	{
		// The length test keeps a lone quote character, which both starts and ends with a quote,
		// from being cut.
		if (Value.Len() >= 2 && Value.StartsWith(TEXT("\"")) && Value.EndsWith(TEXT("\"")))
		{
			return Value.Mid(1, Value.Len() - 2);
		}
		return Value;
	}

	TArray<FString> SplitCommands(const FString& Text)
	{
		TArray<FString> Commands;
		FString Current;
		// Runs one step past the end, where the zero acts as a separator, so the last command is
		// added too.
		for (int32 Index = 0; Index <= Text.Len(); ++Index)
		{
			const TCHAR Char = Index < Text.Len() ? Text[Index] : TCHAR(0);
			if (Char == 0 || Char == u',' || Char == u';')
			{
				Current.TrimStartAndEndInline();
				if (!Current.IsEmpty())
				{
					Commands.Add(Current);
				}
				Current.Empty();
			}
			else
			{
				Current.AppendChar(Char);
			}
		}
		return Commands;
	}
}

FEditorCommandLine FEditorCommandLine::Parse(const TArray<FString>& Arguments)
{
	FEditorCommandLine Result;
	for (const FString& Argument : Arguments)
	{
		if (!Argument.StartsWith(TEXT("-")))
		{
			if (Result.ProjectFile.IsEmpty())
			{
				Result.ProjectFile = Unquote(Argument);
			}
			continue;
		}
		FString Name = Argument.RightChop(1);
		FString Value;
		// Without a "=", Split leaves its outputs alone, so Name keeps the whole switch, as in
		// -TestExit.
		const bool bHasValue = Argument.RightChop(1).Split(TEXT("="), &Name, &Value);
		Value = Unquote(Value);

		if (Name == TEXT("ExecCmds"))
		{
			Result.ExecCommands.Append(SplitCommands(Value));
		}
		else if (Name == TEXT("abslog") && bHasValue)
		{
			Result.AbsoluteLogFile = Value;
		}
		else if (Name == TEXT("TestExit"))
		{
			Result.bTestExit = true;
		}
		else
		{
			bool bKnown = false;
			for (const TCHAR* Known : KnownSwitches)
			{
				bKnown = bKnown || Name == Known;
			}
			if (!bKnown)
			{
				Result.UnknownSwitches.Add(Argument);
			}
		}
	}
	return Result;
}

bool FEditorCommandLine::HasAutomationCommand() const
{
	for (const FString& Command : ExecCommands)
	{
		if (Command.StartsWith(TEXT("Automation")))
		{
			return true;
		}
	}
	return false;
}

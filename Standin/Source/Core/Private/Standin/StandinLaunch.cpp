/*
 * Keeps one process-wide, mutex-guarded list of recorded launches with the switch that says
 * whether to record, and splits command lines into arguments. Records enter through AddRecord,
 * MarkClosed may flag them later, and GetRecords hands out a copy. SplitCommandLine and
 * BrowserOpenCommand touch none of this state.
 */
#include "Standin/StandinLaunch.h"

#include "Standin/StandinLaunchRecord.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
	struct FLaunchState
	{
		std::mutex Mutex;
		bool bRecording = true;
		TArray<StandinLaunch::FRecord> Records;

		FLaunchState()
		{
			// Tests and CI never start anything unless the environment asks for real launches.
			const char* Switch = std::getenv("STANDIN_REAL_LAUNCH");
			// Only the exact value "1" turns recording off. The variable is read once, at the
			// first GetState call; after that only SetRecording changes the switch.
			bRecording = !(Switch != nullptr && std::strcmp(Switch, "1") == 0);
		}
	};

	FLaunchState& GetState()
	{
		// Never freed, so static destructors can still use it.
		static FLaunchState* State = new FLaunchState;
		return *State;
	}
}

bool StandinLaunch::IsRecording()
{
	FLaunchState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.bRecording;
}

void StandinLaunch::SetRecording(bool bRecord)
{
	FLaunchState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.bRecording = bRecord;
}

TArray<StandinLaunch::FRecord> StandinLaunch::GetRecords()
{
	FLaunchState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	// The copy is made before Lock is released.
	return State.Records;
}

void StandinLaunch::ClearRecords()
{
	FLaunchState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.Records.Empty();
}

void StandinLaunchPrivate::AddRecord(StandinLaunch::FRecord&& Record)
{
	FLaunchState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.Records.Add(MoveTemp(Record));
}

void StandinLaunchPrivate::MarkClosed(int32 Handle)
{
	FLaunchState& State = GetState();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	for (StandinLaunch::FRecord& Record : State.Records)
	{
		// The loop goes on after a match, so every process record with this handle is marked; an
		// unknown handle changes nothing.
		if (Record.Kind == StandinLaunch::EKind::Process && Record.Handle == Handle)
		{
			Record.bClosed = true;
		}
	}
}

const TCHAR* StandinLaunch::BrowserOpenCommand()
{
	return TEXT("\"C:\\Program Files\\Browser\\browser.exe\" %1");
}

TArray<FString> StandinLaunch::SplitCommandLine(const FString& Parms)
{
	// The rules of CommandLineToArgvW: blanks separate arguments outside double quotes; 2n backslashes before a quote
	// give n backslashes and the quote toggles quoting; 2n+1 give n backslashes and a literal quote; other
	// backslashes are literal; a doubled quote inside quotes is a literal quote.
	TArray<FString> Arguments;
	const TCHAR* Cursor = *Parms;
	while (true)
	{
		while (*Cursor == u' ' || *Cursor == u'\t')
		{
			++Cursor;
		}
		if (*Cursor == 0)
		{
			break;
		}
		std::u16string Argument;
		bool bInQuotes = false;
		// An unclosed quote runs to the end of the text, blanks included.
		while (*Cursor != 0 && (bInQuotes || (*Cursor != u' ' && *Cursor != u'\t')))
		{
			if (*Cursor == u'\\')
			{
				int32 Backslashes = 0;
				while (*Cursor == u'\\')
				{
					++Backslashes;
					++Cursor;
				}
				if (*Cursor == u'"')
				{
					// Three backslashes and a quote give one backslash and a literal quote; with
					// two, the quote stays for the next pass.
					Argument.append((size_t)(Backslashes / 2), u'\\');
					if (Backslashes % 2 == 1)
					{
						Argument += u'"';
						++Cursor;
					}
				}
				else
				{
					Argument.append((size_t)Backslashes, u'\\');
				}
			}
			else if (*Cursor == u'"')
			{
				// Reading one ahead is in bounds: at worst it sees the terminating zero.
				if (bInQuotes && Cursor[1] == u'"')
				{
					Argument += u'"';
					Cursor += 2;
				}
				else
				{
					bInQuotes = !bInQuotes;
					++Cursor;
				}
			}
			else
			{
				Argument += *Cursor++;
			}
		}
		// A bare pair of quotes arrives here empty and still counts as an argument.
		Arguments.Add(FString((int32)Argument.size(), Argument.c_str()));
	}
	return Arguments;
}

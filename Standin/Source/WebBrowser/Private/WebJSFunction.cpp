#include "WebJSFunction.h"

#include "Misc/ScopeLock.h"

DEFINE_LOG_CATEGORY_STATIC(LogStandin, Log, All);

FWebJSResponse::FWebJSResponse()
	: Record(MakeShared<FRecord, ESPMode::ThreadSafe>())
{
}

void FWebJSResponse::Answer(bool bSuccess, const FStandinWebJSValue& Value) const
{
	bool bRepeated = false;
	{
		FScopeLock Lock(&Record->Lock);
		FStandinWebJSAnswer& Answer = Record->Answer;
		++Answer.AnswerCount;
		if (!Answer.bAnswered)
		{
			Answer.bAnswered = true;
			Answer.bSuccess = bSuccess;
			Answer.Kind = Value.Kind;
			Answer.Text = Value.Text;
			Answer.bValue = Value.bValue;
			Answer.Number = Value.Number;
		}
		else
		{
			bRepeated = true;
		}
	}
	// The value is never logged: it can be an access token.
	if (bRepeated)
	{
		UE_LOG(LogStandin, Error, TEXT("A page callback was answered more than once; the later answer is ignored"));
	}
}

FStandinWebJSAnswer FWebJSResponse::GetStandinAnswer() const
{
	FScopeLock Lock(&Record->Lock);
	return Record->Answer;
}

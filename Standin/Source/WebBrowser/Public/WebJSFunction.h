#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"

/** What a page's script was answered, as a test reads it. */
struct FStandinWebJSAnswer
{
	enum class EKind : uint8
	{
		None,
		Text,
		Bool,
		Number,
	};

	/** Whether any answer was given. */
	bool bAnswered = false;

	/** The first answer's kind: Success (true) or Failure (false). */
	bool bSuccess = false;

	EKind Kind = EKind::None;
	FString Text;
	bool bValue = false;
	double Number = 0.0;

	/** How many answers were given; more than one is a fault of the caller. */
	int32 AnswerCount = 0;
};

/** One argument of an answer. */
struct FStandinWebJSValue
{
	FStandinWebJSValue(const FString& InText) : Kind(FStandinWebJSAnswer::EKind::Text), Text(InText) {}
	FStandinWebJSValue(const TCHAR* InText) : Kind(FStandinWebJSAnswer::EKind::Text), Text(InText) {}
	FStandinWebJSValue(const FText& InText) : Kind(FStandinWebJSAnswer::EKind::Text), Text(InText.ToString()) {}
	FStandinWebJSValue(bool bInValue) : Kind(FStandinWebJSAnswer::EKind::Bool), bValue(bInValue) {}
	FStandinWebJSValue(int32 InNumber) : Kind(FStandinWebJSAnswer::EKind::Number), Number(InNumber) {}
	FStandinWebJSValue(double InNumber) : Kind(FStandinWebJSAnswer::EKind::Number), Number(InNumber) {}

	FStandinWebJSAnswer::EKind Kind;
	FString Text;
	bool bValue = false;
	double Number = 0.0;
};

/**
 * The page's callback for an asynchronous answer. Copies share one answer record, so the answer given through any
 * copy is read through every other, also after the rest are gone. The answer's value is never logged (it can be an
 * access token). Any thread.
 */
class WEBBROWSER_API FWebJSResponse
{
public:
	/** A response with a fresh record (in the engine the script binding makes it). */
	FWebJSResponse();

	/** Answers the page with success and one value. */
	template <typename ArgType>
	void Success(ArgType Arg) const
	{
		Answer(true, FStandinWebJSValue(Arg));
	}

	/** Answers the page with failure and one value. */
	template <typename ArgType>
	void Failure(ArgType Arg) const
	{
		Answer(false, FStandinWebJSValue(Arg));
	}

	/** What the shared record holds now. */
	FStandinWebJSAnswer GetStandinAnswer() const;

private:
	struct FRecord
	{
		mutable FCriticalSection Lock;
		FStandinWebJSAnswer Answer;
	};

	void Answer(bool bSuccess, const FStandinWebJSValue& Value) const;

	TSharedRef<FRecord, ESPMode::ThreadSafe> Record;
};

#pragma once

#include "CoreMinimal.h"
#include "Internationalization/Regex.h"

/** A folder and the placeholder that stands for it in a problem report. */
typedef TPair<FString, FString> FKolvexPathReplacement;

/**
 * The log excerpt of a problem report: reading the end of the editor log and blanking out folders, tickets, tokens,
 * sign-in values and e-mail addresses before anything leaves the machine. Free functions without state; any thread.
 */
namespace KolvexFeedback
{
	/** The most bytes read from the end of a log file (2 MiB). */
	static constexpr int64 RecentLogBytes = 2097152;

	/** The most characters kept of one log line. */
	static constexpr int32 MaxLogLineChars = 500;

	/**
	 * The plugin's lines, HTTP warnings and errors, and error and fatal lines among the last 2 MiB of the log file at
	 * Path, newest MaxLines of them, oldest first, each cut to its first 500 characters. The file is opened quietly and
	 * while the editor keeps writing it; a missing or unreadable file, or MaxLines below 1, gives nothing. When the
	 * read starts inside the file, the partial line it starts in is dropped.
	 */
	TArray<FString> ReadRecentLog(const FString& Path, int32 MaxLines);

	/**
	 * As ReadRecentLog, with every taken line blanked out by Redact with Replacements before it is cut, so a cut never
	 * leaves a piece of a secret that no pattern knows any more. This is what a report sends.
	 */
	TArray<FString> ReadRecentRedactedLog(const FString& Path, int32 MaxLines, const TArray<FKolvexPathReplacement>& Replacements);

	/**
	 * The folders a report blanks out, in this order: ProjectDir made absolute ("<project>"), the engine folder
	 * ("<engine>/"), the home folder from USERPROFILE or else the user folder ("<home>"), the user folder
	 * ("<documents>").
	 */
	TArray<FKolvexPathReplacement> MakePathReplacements(const FString& ProjectDir);

	/**
	 * Text with every folder of Replacements (longest first, in any letter case, with "/", "\" or mixed separators,
	 * doubled as JSON escapes them or percent-encoded as in an address, and reached through a run of "../" without its
	 * drive) replaced by its placeholder, folders of two characters or fewer left alone; then download tickets
	 * ("<ticket>"), bearer and Basic credentials and service access tokens ("<token>"), sign-in values by key
	 * ("<redacted>": keys in any case, in queries and forms, also encoded inside another address, in JSON fields, and
	 * in environment and configuration lines) and e-mail addresses ("<email>"). Keys and scheme names stay.
	 */
	FString Redact(const FString& Text, const TArray<FKolvexPathReplacement>& Replacements);

	/**
	 * Text with every match of Pattern, left to right, replaced by the text of capture group Group (only when Group is
	 * above 0) followed by Replacement. Text without a match comes back unchanged.
	 */
	FString ReplaceMatches(const FString& Pattern, const FString& Text, int32 Group, const FString& Replacement);

	/** The pattern of an e-mail address that a report blanks out. */
	static const TCHAR* const EmailPattern = TEXT("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}");

	/**
	 * Text with every e-mail address replaced by "<email>": the result of ReplaceMatches with EmailPattern, group 0 and
	 * "<email>", found in time linear in the text. The regular expression tries every start inside a long run of
	 * letters again, which takes minutes on a long log line.
	 */
	FString ReplaceEmailAddresses(const FString& Text);

	/** The same with a compiled pattern, for callers that apply one pattern to many texts. */
	FString ReplaceMatches(const FRegexPattern& Pattern, const FString& Text, int32 Group, const FString& Replacement);
}

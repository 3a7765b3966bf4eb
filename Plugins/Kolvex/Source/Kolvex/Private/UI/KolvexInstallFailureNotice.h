#pragma once

#include "CoreMinimal.h"
#include "Common/KolvexText.h"
#include "Install/KolvexExecuteResult.h"

/**
 * The texts that tell the user why a package was not installed: the executor's reasons in the current language, and
 * the failure notice that lists them (or the plan's problems) under the error message. Game thread (texts follow the
 * language setting).
 */
namespace KolvexInstallFailureNotice
{
	/** Lines at most listed under a message; a longer list ends in the overflow line "… +<lines not shown>". */
	constexpr int32 MaxListedLines = KolvexText::MaxListedLines;

	/** Message, then each of Lines on a line of its own: at most MaxListedLines of them, then the overflow line. */
	FText MakeListNotice(const FText& Message, const TArray<FString>& Lines);

	/**
	 * The executor's reason for a failed or refused run as lines in the current language: the reason (with the path
	 * it names) on the first, the paths of a listing reason (conflicts, destinations that appeared after the user
	 * confirmed, read-only files, paths too long, the plan's problems) one a line after it, at most MaxListedLines of them and the overflow line, and the kept backup
	 * folder on a last line of its own. No lines for a success or a run without a reason.
	 */
	TArray<FString> DescribeFailure(const FKolvexExecuteResult& Result);

	/** Message, then the lines of DescribeFailure (Message alone when there are none). */
	FText MakeExecuteNotice(const FText& Message, const FKolvexExecuteResult& Result);
}

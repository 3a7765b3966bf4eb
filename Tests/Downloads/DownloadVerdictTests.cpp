// The judging of one range answer, case by case: what the manager does with each kind of answer a download host can
// give to a range request.

#include "Download/KolvexRangeVerdict.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(EKolvexRangeVerdict Verdict, std::ostream* Stream)
{
	static const char* const Names[] = { "Accept", "Restart", "RenewTicket", "Complete", "Retry" };
	const int32 Index = static_cast<int32>(Verdict);
	*Stream << (Index >= 0 && Index < 5 ? Names[Index] : "?");
}

namespace
{
	constexpr int64 MiB = 1048576;

	/** A file of 20 MiB fetched in 8 MiB ranges, whose earlier answers carried the strong tag "v1". */
	constexpr int64 FileSize = 20 * MiB;
	constexpr int64 RangeSize = 8 * MiB;

	struct FVerdictCase
	{
		const char* Name;
		int64 First;
		int32 Status;
		const TCHAR* ContentRange;
		int64 BodyLength;
		const TCHAR* ETag;
		EKolvexRangeVerdict Expected;
		const TCHAR* KnownETag = TEXT("\"v1\"");
		bool bCut = false;
	};
}

TEST(DownloadVerdict, EachKindOfRangeAnswer)
{
	const EKolvexRangeVerdict Accept = EKolvexRangeVerdict::Accept;
	const EKolvexRangeVerdict Restart = EKolvexRangeVerdict::Restart;
	const EKolvexRangeVerdict RenewTicket = EKolvexRangeVerdict::RenewTicket;
	const EKolvexRangeVerdict Complete = EKolvexRangeVerdict::Complete;
	const EKolvexRangeVerdict Retry = EKolvexRangeVerdict::Retry;
	const TCHAR* const None = TEXT("");
	const TCHAR* const V1 = TEXT("\"v1\"");

	const FVerdictCase Cases[] = {
		// 206: the range asked for, or not.
		{ "206 with the range asked for", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, V1, Accept },
		{ "206 for the last, shorter range", 16 * MiB, 206, TEXT("bytes 16777216-20971519/20971520"), 4 * MiB, V1, Accept },
		{ "206 with an unknown total", 8 * MiB, 206, TEXT("bytes 8388608-16777215/*"), RangeSize, V1, Accept },
		{ "206 without a tag keeps the known one", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, None, Accept },
		{ "206 starting at another byte", 8 * MiB, 206, TEXT("bytes 0-8388607/20971520"), RangeSize, V1, Retry },
		{ "206 without Content-Range", 8 * MiB, 206, None, RangeSize, V1, Retry },
		{ "206 with a Content-Range that is no byte range", 8 * MiB, 206, TEXT("items 8388608-16777215/20971520"), RangeSize, V1, Retry },
		{ "empty 206", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), 0, V1, Retry },
		{ "206 longer than the range", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize + 1, V1, Retry },

		// 200: the whole file.
		{ "200 to byte 0 that fits the range", 0, 200, None, RangeSize, V1, Accept, None },
		{ "200 to byte 0 of a small file", 0, 200, None, 1000, None, Accept, None },
		{ "200 to byte 0 that does not fit", 0, 200, None, RangeSize + 1, V1, Restart, None },
		{ "empty 200 to byte 0", 0, 200, None, 0, V1, Restart, None },
		{ "200 to a later range", 8 * MiB, 200, None, RangeSize, V1, Restart },

		// Cut off by the manager for its length: no status came (the engine gives it only at the end), so the headers
		// that arrived tell what it was.
		{ "range that ran over, cut off", 8 * MiB, 0, TEXT("bytes 8388608-16777215/20971520"), RangeSize, V1, Retry, V1, true },
		{ "range from another byte, cut off", 8 * MiB, 0, TEXT("bytes 0-8388607/20971520"), RangeSize, V1, Retry, V1, true },
		{ "whole file to byte 0, cut off", 0, 0, None, RangeSize, V1, Restart, None, true },
		{ "whole file to a later range, cut off", 8 * MiB, 0, None, MiB, V1, Restart, V1, true },

		// 416: past the end.
		{ "416 at the end of the file", FileSize, 416, TEXT("bytes */20971520"), 0, None, Complete },
		{ "416 before the end of the file", 8 * MiB, 416, TEXT("bytes */20971520"), 0, None, Retry },

		// The ticket refused, other statuses, no answer.
		{ "401", 8 * MiB, 401, None, 20, None, RenewTicket },
		{ "403", 0, 403, None, 20, None, RenewTicket },
		{ "404", 8 * MiB, 404, None, 20, None, RenewTicket },
		{ "410", 8 * MiB, 410, None, 20, None, RenewTicket },
		{ "404 with a long page", 8 * MiB, 404, None, 70000, None, RenewTicket },
		{ "400", 8 * MiB, 400, None, 20, None, Retry },
		{ "429", 8 * MiB, 429, None, 20, None, Retry },
		{ "500", 8 * MiB, 500, None, 20, None, Retry },
		{ "503 to byte 0", 0, 503, None, 20, None, Retry },
		{ "a redirect that was not followed", 8 * MiB, 302, None, 0, None, Retry },
		{ "no answer at all", 8 * MiB, 0, None, 0, None, Retry },

		// Entity tags of a later range.
		{ "changed strong tag", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, TEXT("\"v2\""), Restart },
		{ "tag differing only in letter case", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, TEXT("\"V1\""), Restart },
		{ "changed weak tag", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, TEXT("W/\"v2\""), Restart, TEXT("W/\"v1\"") },
		{ "unchanged weak tag", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, TEXT("W/\"v1\""), Accept, TEXT("W/\"v1\"") },
		{ "strong tag turned weak", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, TEXT("W/\"v1\""), Restart },
		{ "a tag first seen on a later range", 8 * MiB, 206, TEXT("bytes 8388608-16777215/20971520"), RangeSize, V1, Accept, None },
		{ "another tag on the first range", 0, 206, TEXT("bytes 0-8388607/20971520"), RangeSize, TEXT("\"v2\""), Accept },
	};
	for (const FVerdictCase& Case : Cases)
	{
		FKolvexRangeAnswer Answer;
		Answer.Status = Case.Status;
		Answer.bCut = Case.bCut;
		Answer.ContentRange = Case.ContentRange;
		Answer.ETag = Case.ETag;
		Answer.BodyLength = Case.BodyLength;

		FKolvexRangeAsked Asked;
		Asked.First = Case.First;
		Asked.Length = FMath::Min(FileSize, Case.First + RangeSize) - Case.First;
		Asked.FileSize = FileSize;
		Asked.KnownETag = Case.KnownETag;

		EXPECT_EQ(KolvexRangeVerdict::Judge(Answer, Asked), Case.Expected) << Case.Name;
	}
}

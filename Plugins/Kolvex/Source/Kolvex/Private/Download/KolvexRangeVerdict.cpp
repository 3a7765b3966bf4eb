#include "Download/KolvexRangeVerdict.h"

#include "Download/KolvexDownloadManager.h"

namespace
{
	bool IsRangeTicketRejection(int32 Status)
	{
		return Status == 401 || Status == 403 || Status == 404 || Status == 410;
	}
}

EKolvexRangeVerdict KolvexRangeVerdict::Judge(const FKolvexRangeAnswer& Answer, const FKolvexRangeAsked& Asked)
{
	const int32 Status = Answer.Status;
	if (!Answer.bCut)
	{
		int64 ContentStart = -1;
		int64 ContentTotal = -1;
		const bool bParsed = FKolvexDownloadManager::ParseContentRange(Answer.ContentRange, ContentStart, ContentTotal);
		const bool bInRange = (Status == 206 && bParsed && ContentStart == Asked.First) || (Status == 200 && Asked.First == 0);
		if (bInRange)
		{
			const bool bTagChanged = Asked.First > 0 && !Asked.KnownETag.IsEmpty() && !Answer.ETag.IsEmpty()
				&& !Answer.ETag.Equals(Asked.KnownETag, ESearchCase::CaseSensitive);
			if (bTagChanged)
			{
				// A range of another version of the file (a host that ignored If-Range, or a weak tag that was not
				// sent): the bytes already stored belong to the old one.
				return EKolvexRangeVerdict::Restart;
			}
			if (Answer.BodyLength == 0 || Answer.BodyLength > Asked.Length)
			{
				// Nothing gained, or more than the range can hold: a failed attempt, so such a host cannot loop for ever.
				return Status == 200 ? EKolvexRangeVerdict::Restart : EKolvexRangeVerdict::Retry;
			}
			return EKolvexRangeVerdict::Accept;
		}
	}
	if (Status == 200)
	{
		// The whole file for a later range (it changed), or a whole file that outgrew the first range and was cut.
		return EKolvexRangeVerdict::Restart;
	}
	if (IsRangeTicketRejection(Status))
	{
		return EKolvexRangeVerdict::RenewTicket;
	}
	if (Status == 416 && Asked.FileSize >= 1 && Asked.First >= Asked.FileSize)
	{
		return EKolvexRangeVerdict::Complete;
	}
	return EKolvexRangeVerdict::Retry;
}

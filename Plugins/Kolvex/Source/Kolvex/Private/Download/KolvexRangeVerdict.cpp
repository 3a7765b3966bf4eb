// Judging one range answer (status, Content-Range, length, ETag) into what the download manager does next.

#include "Download/KolvexRangeVerdict.h"

#include "Service/KolvexHttp.h"

namespace
{
	bool IsRangeTicketRejection(int32 Status)
	{
		return Status == 401 || Status == 403 || Status == 404 || Status == 410;
	}
}

bool KolvexRangeVerdict::ParseContentRange(const FString& Header, int64& Start, int64& Total)
{
	if (!Header.StartsWith(TEXT("bytes "), ESearchCase::IgnoreCase))
	{
		return false;
	}
	const FString Rest = Header.Mid(6);
	FString RangeText;
	FString TotalText;
	if (!Rest.Split(TEXT("/"), &RangeText, &TotalText))
	{
		return false;
	}
	FString StartText;
	FString LastText;
	if (!RangeText.Split(TEXT("-"), &StartText, &LastText))
	{
		return false;
	}
	// Digits only: a sign or a fraction in the first byte is as wrong as letters.
	Start = FCString::Atoi64(*StartText);
	Total = TotalText == TEXT("*") ? -1 : FCString::Atoi64(*TotalText);
	return KolvexHttp::IsDigits(StartText);
}

EKolvexRangeVerdict KolvexRangeVerdict::Judge(const FKolvexRangeAnswer& Answer, const FKolvexRangeAsked& Asked)
{
	if (Answer.bCut)
	{
		// Its status never came, only its headers. Without a Content-Range the body was the whole file: of no use to a
		// later range (the file changed), and more than the first range can hold. A range from the byte asked for ran
		// over its end; anything else is no more use than a failed answer.
		return Answer.ContentRange.IsEmpty() ? EKolvexRangeVerdict::Restart : EKolvexRangeVerdict::Retry;
	}
	const int32 Status = Answer.Status;
	int64 ContentStart = -1;
	int64 ContentTotal = -1;
	const bool bParsed = KolvexRangeVerdict::ParseContentRange(Answer.ContentRange, ContentStart, ContentTotal);
	const bool bInRange = (Status == 206 && bParsed && ContentStart == Asked.First) || (Status == 200 && Asked.First == 0);
	if (bInRange)
	{
		const bool bTagChanged = Asked.First > 0 && !Asked.KnownETag.IsEmpty() && !Answer.ETag.IsEmpty()
			&& !Answer.ETag.Equals(Asked.KnownETag, ESearchCase::CaseSensitive);
		if (bTagChanged)
		{
			// A range of another version of the file (a host that ignored If-Range, or a weak tag that was not sent):
			// the bytes already stored belong to the old one.
			return EKolvexRangeVerdict::Restart;
		}
		if (Answer.BodyLength == 0 || Answer.BodyLength > Asked.Length)
		{
			// Nothing gained, or more than the range can hold: a failed attempt, so such a host cannot loop for ever.
			return Status == 200 ? EKolvexRangeVerdict::Restart : EKolvexRangeVerdict::Retry;
		}
		return EKolvexRangeVerdict::Accept;
	}
	if (Status == 200)
	{
		// The whole file for a later range: it changed.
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

// Download jobs: the names of their states as the records store them, and whether a job runs at the limited speed.

#include "Download/KolvexDownloadJob.h"

const TCHAR* GetDownloadStateName(EKolvexDownloadState State)
{
	switch (State)
	{
	case EKolvexDownloadState::Queued:
		return TEXT("queued");
	case EKolvexDownloadState::Downloading:
		return TEXT("downloading");
	case EKolvexDownloadState::Paused:
		return TEXT("paused");
	case EKolvexDownloadState::Completed:
		return TEXT("completed");
	case EKolvexDownloadState::Cancelled:
		return TEXT("cancelled");
	case EKolvexDownloadState::Failed:
	default:
		return TEXT("failed");
	}
}

EKolvexDownloadState GetDownloadStateFromName(const FString& Name)
{
	for (const EKolvexDownloadState State : { EKolvexDownloadState::Queued, EKolvexDownloadState::Downloading,
			 EKolvexDownloadState::Paused, EKolvexDownloadState::Completed, EKolvexDownloadState::Cancelled })
	{
		if (Name.Equals(GetDownloadStateName(State), ESearchCase::IgnoreCase))
		{
			return State;
		}
	}
	return EKolvexDownloadState::Failed;
}

bool FKolvexDownloadJob::IsLimited(bool bMember) const
{
	if (Tier.IsEmpty())
	{
		return !bMember;
	}
	return !Tier.Equals(TEXT("premium"), ESearchCase::IgnoreCase);
}

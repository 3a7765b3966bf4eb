#pragma once

#include "CoreMinimal.h"
#include "KolvexSelfUpdate.h"

namespace KolvexSelfUpdate
{
	/** The update state as reports write it: "unknown", "up_to_date", "available" or "required". */
	inline const TCHAR* GetUpdateStateName(EKolvexUpdateState State)
	{
		switch (State)
		{
		case EKolvexUpdateState::UpToDate:
			return TEXT("up_to_date");
		case EKolvexUpdateState::Available:
			return TEXT("available");
		case EKolvexUpdateState::Required:
			return TEXT("required");
		default:
			return TEXT("unknown");
		}
	}
}

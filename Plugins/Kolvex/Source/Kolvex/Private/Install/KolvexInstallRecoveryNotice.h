#pragma once

#include "CoreMinimal.h"

struct FKolvexInstallRecovery;

/** The one notification of a start about interrupted installs. A plain value. */
struct FKolvexRecoveryNotice
{
	/** The notification's lines in the current language; none when there is nothing to tell. */
	TArray<FString> Lines;

	/** Something needs the user's attention (a kept backup, a journal that stays, a link): shown as a failure. */
	bool bNeedsAttention = false;
};

namespace KolvexInstall
{
	/**
	 * Turns a start's recovery into one notification, however many journals it met: per outcome a first line naming
	 * the resources by title, then that outcome's paths (items kept because they changed, the backup folder that holds
	 * originals, journals that stay), at most 50 of them and the overflow line, and the links left alone at the end.
	 * Game thread (texts follow the language setting).
	 */
	FKolvexRecoveryNotice MakeRecoveryNotice(const FKolvexInstallRecovery& Recovery);
}

#pragma once

#include "CoreMinimal.h"
#include "KolvexPackageReport.h"
#include "UI/KolvexInstallChoices.h"

namespace KolvexInstallDialog
{
	/**
	 * Opens the install window for a checked package and returns at once. OnComplete is called later, exactly once, on
	 * the game thread: when the user presses Install or Cancel, or closes the window (then cancelled).
	 */
	void Open(const FKolvexPackageReport& Report, const FText& Title, TFunction<void(const FKolvexInstallChoices&)> OnComplete);
}

#pragma once

#include "CoreMinimal.h"

#include <string>

/** Helpers shared by the plugin's GoogleTest programs. */
namespace KolvexTestUtil
{
	/**
	 * The text as a UTF-8 std::string, every code unit kept (an inner zero too, so a comparison cannot stop short of
	 * it), for gtest comparisons and readable messages. Any thread.
	 */
	std::string ToStd(const FString& Text);
}

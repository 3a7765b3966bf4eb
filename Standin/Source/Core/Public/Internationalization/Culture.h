#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"

/** A language or culture by name ("en", "zh-Hans"). Immutable; shared across threads. */
class CORE_API FCulture
{
public:
	explicit FCulture(const FString& InName);

	/** The name it was created with, such as "en" or "zh-Hans". */
	const FString& GetName() const { return Name; }

private:
	FString Name;
};

typedef TSharedRef<FCulture, ESPMode::ThreadSafe> FCultureRef;
typedef TSharedPtr<FCulture, ESPMode::ThreadSafe> FCulturePtr;

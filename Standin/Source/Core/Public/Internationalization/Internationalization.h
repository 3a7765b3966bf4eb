#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"

/**
 * The text system's current language and culture. The stand-in starts with "en" for both, has no localisation data,
 * and accepts any well-formed culture name. Any thread.
 */
class CORE_API FInternationalization
{
public:
	static FInternationalization& Get();

	/** The current language. */
	FCultureRef GetCurrentLanguage() const;

	/** The current culture (formatting). */
	FCultureRef GetCurrentCulture() const;

	/** Sets the language; false (nothing changed) for a name that is not a well-formed culture name. */
	bool SetCurrentLanguage(const FString& InCultureName);

	/** Sets the culture; false for a name that is not a well-formed culture name. */
	bool SetCurrentCulture(const FString& InCultureName);

	/** Sets language and culture together. */
	bool SetCurrentLanguageAndLocale(const FString& InCultureName);

private:
	FInternationalization();
	struct FImpl;
	FImpl* Impl;
};

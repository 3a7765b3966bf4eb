#include "Internationalization/Internationalization.h"

#include <mutex>

namespace
{
	bool IsLetter(TCHAR Char)
	{
		return (Char >= u'a' && Char <= u'z') || (Char >= u'A' && Char <= u'Z');
	}

	bool IsLetterOrDigit(TCHAR Char)
	{
		return IsLetter(Char) || (Char >= u'0' && Char <= u'9');
	}

	/** A language of two or three letters, then subtags of two to eight letters or digits after "-" or "_". */
	bool IsWellFormedCultureName(const FString& Name)
	{
		const TCHAR* Cursor = *Name;
		int32 Count = 0;
		while (IsLetter(*Cursor))
		{
			++Cursor;
			++Count;
		}
		if (Count < 2 || Count > 3)
		{
			return false;
		}
		while (*Cursor == u'-' || *Cursor == u'_')
		{
			++Cursor;
			Count = 0;
			while (IsLetterOrDigit(*Cursor))
			{
				++Cursor;
				++Count;
			}
			if (Count < 2 || Count > 8)
			{
				return false;
			}
		}
		return *Cursor == 0;
	}
}

FCulture::FCulture(const FString& InName)
	: Name(InName)
{
}

struct FInternationalization::FImpl
{
	mutable std::mutex Mutex;
	FCultureRef Language = MakeShared<FCulture, ESPMode::ThreadSafe>(FString(TEXT("en")));
	FCultureRef Culture = MakeShared<FCulture, ESPMode::ThreadSafe>(FString(TEXT("en")));
};

FInternationalization& FInternationalization::Get()
{
	static FInternationalization* Instance = new FInternationalization;
	return *Instance;
}

FInternationalization::FInternationalization()
	: Impl(new FImpl)
{
}

FCultureRef FInternationalization::GetCurrentLanguage() const
{
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	return Impl->Language;
}

FCultureRef FInternationalization::GetCurrentCulture() const
{
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	return Impl->Culture;
}

bool FInternationalization::SetCurrentLanguage(const FString& InCultureName)
{
	if (!IsWellFormedCultureName(InCultureName))
	{
		return false;
	}
	FCultureRef NewLanguage = MakeShared<FCulture, ESPMode::ThreadSafe>(InCultureName);
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	Impl->Language = NewLanguage;
	return true;
}

bool FInternationalization::SetCurrentCulture(const FString& InCultureName)
{
	if (!IsWellFormedCultureName(InCultureName))
	{
		return false;
	}
	FCultureRef NewCulture = MakeShared<FCulture, ESPMode::ThreadSafe>(InCultureName);
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	Impl->Culture = NewCulture;
	return true;
}

bool FInternationalization::SetCurrentLanguageAndLocale(const FString& InCultureName)
{
	return SetCurrentLanguage(InCultureName) && SetCurrentCulture(InCultureName);
}

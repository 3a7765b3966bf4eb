#pragma once

#include "CoreTypes.h"

#include <string>

/**
 * Text conversions at the edges of the engine: UTF-8 for files, sockets and C libraries; UTF-32 wchar_t for
 * libraries with wide interfaces (wchar_t is 32-bit on Linux); Latin-1 for ANSI text.
 *
 * Each converter owns its result. Get() stays valid while the converter lives, so the macro forms
 * (TCHAR_TO_UTF8 and the rest) are valid until the end of the full expression only. A null source gives a null
 * Get() and a Length() of 0. Safe on any thread.
 */
namespace StandinStringConv
{
	/** UTF-16 to UTF-8: a surrogate pair becomes one four-byte sequence; an unpaired surrogate becomes "?". */
	CORE_API void TCHARToUTF8(const TCHAR* Source, int32 Length, std::string& Out);

	/** UTF-8 to UTF-16: four-byte sequences become surrogate pairs; each invalid or cut-short sequence becomes U+FFFD. */
	CORE_API void UTF8ToTCHAR(const ANSICHAR* Source, int32 Length, std::basic_string<TCHAR>& Out);

	/** UTF-16 to UTF-32: surrogate pairs are joined; an unpaired surrogate becomes "?". */
	CORE_API void TCHARToWChar(const TCHAR* Source, int32 Length, std::wstring& Out);

	/** UTF-32 to UTF-16: characters outside the BMP become surrogate pairs; invalid code points become U+FFFD. */
	CORE_API void WCharToTCHAR(const wchar_t* Source, int32 Length, std::basic_string<TCHAR>& Out);

	/** UTF-16 to Latin-1: code units above 255 become "?". */
	CORE_API void TCHARToAnsi(const TCHAR* Source, int32 Length, std::string& Out);

	/** Latin-1 to UTF-16: each byte becomes the character of the same value. */
	CORE_API void AnsiToTCHAR(const ANSICHAR* Source, int32 Length, std::basic_string<TCHAR>& Out);

	template <typename CharType>
	FORCEINLINE int32 Length(const CharType* Source)
	{
		int32 Count = 0;
		while (Source[Count])
		{
			++Count;
		}
		return Count;
	}

	/** A converter that owns its zero-terminated result. */
	template <typename FromType, typename ToType, void (*Convert)(const FromType*, int32, std::basic_string<ToType>&)>
	class TConversion
	{
	public:
		/** Converts a zero-terminated source. */
		explicit TConversion(const FromType* Source)
			: bNull(Source == nullptr)
		{
			if (Source)
			{
				Convert(Source, StandinStringConv::Length(Source), Buffer);
			}
		}

		/** Converts exactly SourceLength units; the source needs no terminator and may hold zeros. */
		TConversion(const FromType* Source, int32 SourceLength)
			: bNull(Source == nullptr)
		{
			if (Source && SourceLength > 0)
			{
				Convert(Source, SourceLength, Buffer);
			}
		}

		TConversion(const TConversion&) = delete;
		TConversion& operator=(const TConversion&) = delete;

		/** The converted, zero-terminated text; null when the source was null. */
		FORCEINLINE const ToType* Get() const { return bNull ? nullptr : Buffer.c_str(); }

		/** Units of the converted text without the terminator. */
		FORCEINLINE int32 Length() const { return int32(Buffer.size()); }

	private:
		std::basic_string<ToType> Buffer;
		bool bNull;
	};

	/** A "conversion" between identical types: points at the source itself. */
	template <typename CharType>
	class TPassThrough
	{
	public:
		explicit TPassThrough(const CharType* InSource)
			: Source(InSource)
			, SourceLength(InSource ? StandinStringConv::Length(InSource) : 0)
		{
		}
		TPassThrough(const CharType* InSource, int32 InLength)
			: Source(InSource)
			, SourceLength(InSource ? InLength : 0)
		{
		}

		FORCEINLINE const CharType* Get() const { return Source; }
		FORCEINLINE int32 Length() const { return SourceLength; }

	private:
		const CharType* Source;
		int32 SourceLength;
	};

	typedef TConversion<TCHAR, ANSICHAR, &TCHARToAnsi> FTCHARToAnsi;
	typedef TConversion<ANSICHAR, TCHAR, &AnsiToTCHAR> FAnsiToTCHAR;

	template <typename FromType, typename ToType> struct TCastSelector;
	template <> struct TCastSelector<TCHAR, ANSICHAR> { typedef FTCHARToAnsi Type; };
	template <> struct TCastSelector<ANSICHAR, TCHAR> { typedef FAnsiToTCHAR Type; };
	template <> struct TCastSelector<TCHAR, TCHAR> { typedef TPassThrough<TCHAR> Type; };
	template <> struct TCastSelector<ANSICHAR, ANSICHAR> { typedef TPassThrough<ANSICHAR> Type; };
#if !PLATFORM_WINDOWS
	// On Windows TCHAR is wchar_t, and the pass-through above serves.
	template <> struct TCastSelector<TCHAR, wchar_t> { typedef TConversion<TCHAR, wchar_t, &TCHARToWChar> Type; };
	template <> struct TCastSelector<wchar_t, TCHAR> { typedef TConversion<wchar_t, TCHAR, &WCharToTCHAR> Type; };
	template <> struct TCastSelector<wchar_t, wchar_t> { typedef TPassThrough<wchar_t> Type; };
#endif
}

/** TCHAR to UTF-8. */
typedef StandinStringConv::TConversion<TCHAR, ANSICHAR, &StandinStringConv::TCHARToUTF8> FTCHARToUTF8;

/** UTF-8 to TCHAR. */
typedef StandinStringConv::TConversion<ANSICHAR, TCHAR, &StandinStringConv::UTF8ToTCHAR> FUTF8ToTCHAR;

/** TCHAR to the platform's wchar_t (UTF-32 here; a pass-through on Windows). */
typedef StandinStringConv::TConversion<TCHAR, wchar_t, &StandinStringConv::TCHARToWChar> FTCHARToWChar;

/** The platform's wchar_t (UTF-32 here) to TCHAR. */
typedef StandinStringConv::TConversion<wchar_t, TCHAR, &StandinStringConv::WCharToTCHAR> FWCharToTCHAR;

/**
 * Converts between the character types (TCHAR, ANSICHAR as Latin-1, wchar_t). The result owns the converted text
 * (or points at the source when the types match); keep it alive while Get() is used.
 */
template <typename ToType, typename FromType>
FORCEINLINE typename StandinStringConv::TCastSelector<FromType, ToType>::Type StringCast(const FromType* Source)
{
	return typename StandinStringConv::TCastSelector<FromType, ToType>::Type(Source);
}

/** As StringCast, reading exactly Length source units. */
template <typename ToType, typename FromType>
FORCEINLINE typename StandinStringConv::TCastSelector<FromType, ToType>::Type StringCast(const FromType* Source, int32 Length)
{
	return typename StandinStringConv::TCastSelector<FromType, ToType>::Type(Source, Length);
}

#define TCHAR_TO_UTF8(str) ((ANSICHAR*)FTCHARToUTF8((const TCHAR*)(str)).Get())
#define UTF8_TO_TCHAR(str) ((TCHAR*)FUTF8ToTCHAR((const ANSICHAR*)(str)).Get())
#define TCHAR_TO_WCHAR(str) ((wchar_t*)FTCHARToWChar((const TCHAR*)(str)).Get())
#define WCHAR_TO_TCHAR(str) ((TCHAR*)FWCharToTCHAR((const wchar_t*)(str)).Get())
#define TCHAR_TO_ANSI(str) ((ANSICHAR*)StringCast<ANSICHAR>((const TCHAR*)(str)).Get())
#define ANSI_TO_TCHAR(str) ((TCHAR*)StringCast<TCHAR>((const ANSICHAR*)(str)).Get())

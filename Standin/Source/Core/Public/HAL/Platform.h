#pragma once

#include <cstddef>
#include <cstdint>

// Truthful platform values for the stand-in. The plugin does not branch on them: its Windows calls compile
// against the stand-in's Windows module. The headers are also compiled for Win64 (MinGW-w64, syntax only, against
// the real Windows headers) to check the plugin's sources as the engine's Win64 build sees them; there TCHAR is
// wchar_t (16 bits on Windows), as in the engine.
#if defined(_WIN32)
#define PLATFORM_LINUX 0
#define PLATFORM_WINDOWS 1
#else
#define PLATFORM_LINUX 1
#define PLATFORM_WINDOWS 0
#endif
#define PLATFORM_MAC 0
#define PLATFORM_64BITS 1
#define PLATFORM_LITTLE_ENDIAN 1

typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef unsigned long long uint64;
typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef long long int64;

typedef char ANSICHAR;
#if PLATFORM_WINDOWS
typedef wchar_t WIDECHAR;
typedef wchar_t TCHAR;
#else
typedef char16_t WIDECHAR;
typedef char16_t TCHAR;
#endif
typedef char UTF8CHAR;
typedef char16_t UCS2CHAR;
typedef char16_t UTF16CHAR;
typedef char32_t UTF32CHAR;

typedef size_t SIZE_T;
typedef ptrdiff_t SSIZE_T;
typedef intptr_t PTRINT;
typedef uintptr_t UPTRINT;

#define FORCEINLINE inline __attribute__((always_inline))
#define FORCENOINLINE __attribute__((noinline))
#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

#if PLATFORM_WINDOWS
#define TEXT_PASTE(x) L##x
#else
#define TEXT_PASTE(x) u##x
#endif
#define TEXT(x) TEXT_PASTE(x)

#define LINE_TERMINATOR TEXT("\r\n")
#define LINE_TERMINATOR_ANSI "\r\n"

#define PREPROCESSOR_JOIN_INNER(a, b) a##b
#define PREPROCESSOR_JOIN(a, b) PREPROCESSOR_JOIN_INNER(a, b)

// Brackets around third-party headers: whatever warning state a third-party header changes ends with it.
#define THIRD_PARTY_INCLUDES_START _Pragma("GCC diagnostic push")
#define THIRD_PARTY_INCLUDES_END _Pragma("GCC diagnostic pop")

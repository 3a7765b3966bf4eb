#pragma once

#include "CoreTypes.h"

#include <cstring>
#include <type_traits>

/**
 * Mixes two 32-bit hashes into one. Order matters: HashCombine(A, B) and HashCombine(B, A) differ. Stable within a
 * process only; never persist the value.
 */
FORCEINLINE uint32 HashCombine(uint32 A, uint32 B)
{
	// A multiply-xorshift mixer: every input bit reaches every output bit.
	uint64 Mixed = (uint64(A) << 32) | uint64(B);
	Mixed ^= Mixed >> 33;
	Mixed *= 0xff51afd7ed558ccdULL;
	Mixed ^= Mixed >> 33;
	Mixed *= 0xc4ceb9fe1a85ec53ULL;
	Mixed ^= Mixed >> 33;
	return uint32(Mixed) ^ uint32(Mixed >> 32);
}

/** Hash of a pointer's address. */
FORCEINLINE uint32 PointerHash(const void* Key)
{
	const UPTRINT Bits = reinterpret_cast<UPTRINT>(Key);
	// Allocations are aligned, so the low bits carry little; fold them away before mixing the halves.
	return HashCombine(uint32(Bits >> 4), uint32(uint64(Bits) >> 36));
}

FORCEINLINE uint32 GetTypeHash(const uint8 A) { return A; }
FORCEINLINE uint32 GetTypeHash(const int8 A) { return uint32(uint8(A)); }
FORCEINLINE uint32 GetTypeHash(const uint16 A) { return A; }
FORCEINLINE uint32 GetTypeHash(const int16 A) { return uint32(uint16(A)); }
FORCEINLINE uint32 GetTypeHash(const uint32 A) { return A; }
FORCEINLINE uint32 GetTypeHash(const int32 A) { return uint32(A); }
FORCEINLINE uint32 GetTypeHash(const uint64 A) { return uint32(A) + uint32(A >> 32) * 23; }
FORCEINLINE uint32 GetTypeHash(const int64 A) { return GetTypeHash(uint64(A)); }
// int64 is "long long" as in the engine; Linux's int64_t and size_t are "long", a distinct type that values from C
// libraries still bring.
FORCEINLINE uint32 GetTypeHash(const unsigned long A) { return GetTypeHash(uint64(A)); }
FORCEINLINE uint32 GetTypeHash(const long A) { return GetTypeHash(uint64(A)); }
FORCEINLINE uint32 GetTypeHash(const char A) { return uint32(uint8(A)); }
FORCEINLINE uint32 GetTypeHash(const char16_t A) { return uint32(A); }
FORCEINLINE uint32 GetTypeHash(const char32_t A) { return uint32(A); }
FORCEINLINE uint32 GetTypeHash(const wchar_t A) { return uint32(A); }
FORCEINLINE uint32 GetTypeHash(const bool A) { return A ? 1u : 0u; }

FORCEINLINE uint32 GetTypeHash(const float Value)
{
	// +0 and -0 compare equal, so they must hash alike.
	const float Normalised = Value == 0.0f ? 0.0f : Value;
	uint32 Bits;
	std::memcpy(&Bits, &Normalised, sizeof(Bits));
	return Bits;
}

FORCEINLINE uint32 GetTypeHash(const double Value)
{
	const double Normalised = Value == 0.0 ? 0.0 : Value;
	uint64 Bits;
	std::memcpy(&Bits, &Normalised, sizeof(Bits));
	return GetTypeHash(Bits);
}

/** Hash of a pointer: its address, never the pointed-to object. */
template <typename T>
FORCEINLINE uint32 GetTypeHash(T* const Pointer)
{
	return PointerHash(Pointer);
}

FORCEINLINE uint32 GetTypeHash(std::nullptr_t)
{
	return 0;
}

/** Hash of an enumeration value: the hash of its underlying integer. */
template <typename EnumType, typename std::enable_if<std::is_enum<EnumType>::value, int>::type = 0>
FORCEINLINE uint32 GetTypeHash(const EnumType Value)
{
	return GetTypeHash(static_cast<std::underlying_type_t<EnumType>>(Value));
}

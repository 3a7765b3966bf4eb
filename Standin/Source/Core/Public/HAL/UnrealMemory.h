#pragma once

#include "CoreTypes.h"

#include <cstdlib>
#include <cstring>

/** Raw memory operations, as the engine's FMemory offers them. */
struct FMemory
{
	static FORCEINLINE void* Memcpy(void* Dest, const void* Src, SIZE_T Count)
	{
		return Count ? std::memcpy(Dest, Src, Count) : Dest;
	}

	static FORCEINLINE void* Memmove(void* Dest, const void* Src, SIZE_T Count)
	{
		return Count ? std::memmove(Dest, Src, Count) : Dest;
	}

	static FORCEINLINE int32 Memcmp(const void* A, const void* B, SIZE_T Count)
	{
		return Count ? std::memcmp(A, B, Count) : 0;
	}

	static FORCEINLINE void* Memset(void* Dest, uint8 Char, SIZE_T Count)
	{
		return Count ? std::memset(Dest, Char, Count) : Dest;
	}

	static FORCEINLINE void* Memzero(void* Dest, SIZE_T Count)
	{
		return Memset(Dest, 0, Count);
	}

	template <typename T>
	static FORCEINLINE void Memzero(T& Value)
	{
		Memzero(&Value, sizeof(T));
	}

#if PLATFORM_WINDOWS
	// The Windows C library has no posix_memalign, and its aligned blocks need their own realloc and free: every
	// block is aligned there, so one pair of calls serves all of them.
	static FORCEINLINE void* Malloc(SIZE_T Count, uint32 Alignment = 0)
	{
		return _aligned_malloc(Count ? Count : 1, Alignment > alignof(std::max_align_t) ? Alignment : alignof(std::max_align_t));
	}

	static FORCEINLINE void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = 0)
	{
		return _aligned_realloc(Original, Count ? Count : 1, Alignment > alignof(std::max_align_t) ? Alignment : alignof(std::max_align_t));
	}

	static FORCEINLINE void Free(void* Original)
	{
		_aligned_free(Original);
	}
#else
	static FORCEINLINE void* Malloc(SIZE_T Count, uint32 Alignment = 0)
	{
		if (Alignment > alignof(std::max_align_t))
		{
			void* Result = nullptr;
			return posix_memalign(&Result, Alignment, Count ? Count : 1) == 0 ? Result : nullptr;
		}
		return std::malloc(Count ? Count : 1);
	}

	static FORCEINLINE void* Realloc(void* Original, SIZE_T Count, uint32 Alignment = 0)
	{
		return std::realloc(Original, Count ? Count : 1);
	}

	static FORCEINLINE void Free(void* Original)
	{
		std::free(Original);
	}
#endif
};

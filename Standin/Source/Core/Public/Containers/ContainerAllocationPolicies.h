#pragma once

#include "CoreTypes.h"

// Allocation policies name how a container stores its elements. The stand-in's containers always allocate on the
// heap; the policies exist so that engine-style declarations such as TArray<T, TInlineAllocator<8>> compile, and
// each stays a distinct type, as in the engine.

/** The default: elements on the heap. */
class FHeapAllocator
{
};

class FDefaultAllocator : public FHeapAllocator
{
};

/** The engine keeps NumInlineElements in the container itself; the stand-in uses the heap. */
template <uint32 NumInlineElements, typename SecondaryAllocator = FDefaultAllocator>
class TInlineAllocator
{
};

/** The engine keeps exactly NumInlineElements in the container; the stand-in uses the heap. */
template <uint32 NumInlineElements>
class TFixedAllocator
{
};

class FDefaultSetAllocator
{
};

class FDefaultBitArrayAllocator
{
};

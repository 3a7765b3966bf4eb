#pragma once

#include <type_traits>

/** Selectively enables an overload: Type exists only when bPredicate holds. */
template <bool bPredicate, typename Result = void> struct TEnableIf {};
template <typename Result> struct TEnableIf<true, Result> { typedef Result Type; };

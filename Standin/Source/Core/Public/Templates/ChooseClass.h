#pragma once

#include <type_traits>

/** Chooses between two types at compile time. */
template <bool bPredicate, typename TrueClass, typename FalseClass>
struct TChooseClass { typedef std::conditional_t<bPredicate, TrueClass, FalseClass> Result; };

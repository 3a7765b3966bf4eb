#pragma once

#include <type_traits>

/** Value is true when A and B are the same type. */
template <typename A, typename B> struct TAreTypesEqual { enum { Value = std::is_same<A, B>::value }; };

#pragma once

#include <type_traits>

/** Value is true for arithmetic types. */
template <typename T> struct TIsArithmetic { enum { Value = std::is_arithmetic<T>::value }; };

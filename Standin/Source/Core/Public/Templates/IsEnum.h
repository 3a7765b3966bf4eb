#pragma once

#include <type_traits>

/** Value is true for enumeration types. */
template <typename T> struct TIsEnum { enum { Value = std::is_enum<T>::value }; };

#pragma once

#include <type_traits>

/** Value is true for pointer types. */
template <typename T> struct TIsPointer { enum { Value = std::is_pointer<T>::value }; };

#pragma once

#include <type_traits>

/** The type a by-value parameter of T would have. */
template <typename T> struct TDecay { typedef std::decay_t<T> Type; };

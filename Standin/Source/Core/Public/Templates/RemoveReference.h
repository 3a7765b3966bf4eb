#pragma once

#include <type_traits>

/** Removes one level of reference from a type. */
template <typename T> struct TRemoveReference { typedef T Type; };
template <typename T> struct TRemoveReference<T&> { typedef T Type; };
template <typename T> struct TRemoveReference<T&&> { typedef T Type; };

/** Removes const and volatile qualifiers. */
template <typename T> struct TRemoveCV { typedef std::remove_cv_t<T> Type; };

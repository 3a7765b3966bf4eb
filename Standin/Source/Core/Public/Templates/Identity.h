#pragma once

/** Type is T itself; wrapping a parameter in it stops template argument deduction. */
template <typename T> struct TIdentity { typedef T Type; };

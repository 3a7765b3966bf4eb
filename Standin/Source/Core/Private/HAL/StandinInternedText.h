#pragma once

#include "CoreTypes.h"

#include <string>

/**
 * Keeps one copy of each distinct text for the life of the process, so functions that return const TCHAR* (folders
 * read from the environment on every call) can hand out pointers that never dangle. Thread-safe.
 */
const TCHAR* StandinInternText(const std::u16string& Text);

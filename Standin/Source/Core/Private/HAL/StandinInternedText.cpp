#include "HAL/StandinInternedText.h"

#include <mutex>
#include <unordered_set>

const TCHAR* StandinInternText(const std::u16string& Text)
{
	static std::mutex* Mutex = new std::mutex;
	static std::unordered_set<std::u16string>* Texts = new std::unordered_set<std::u16string>;
	std::lock_guard<std::mutex> Lock(*Mutex);
	return Texts->insert(Text).first->c_str();
}

#include "StandinTestTemp.h"

#include <cstdlib>
#include <vector>

std::string StandinTestTemp::MakeFolder(const char* Prefix)
{
	const char* const TempDir = std::getenv("TMPDIR");
	std::string Base = TempDir != nullptr && TempDir[0] == '/' ? TempDir : "/tmp";
	while (Base.size() > 1 && Base.back() == '/')
	{
		Base.pop_back();
	}
	const std::string Pattern = Base + "/" + Prefix + "-XXXXXX";
	std::vector<char> Template(Pattern.begin(), Pattern.end());
	Template.push_back('\0');
	return mkdtemp(Template.data()) != nullptr ? std::string(Template.data()) : std::string();
}

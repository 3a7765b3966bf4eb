#include "BenchMemory.h"

#include <cstdlib>
#include <fstream>
#include <string>

long BenchMemory::ReadStatusKiB(const char* Field)
{
	std::ifstream Status("/proc/self/status");
	std::string Line;
	const std::string Prefix = std::string(Field) + ":";
	while (std::getline(Status, Line))
	{
		if (Line.compare(0, Prefix.size(), Prefix) == 0)
		{
			return std::strtol(Line.c_str() + Prefix.size(), nullptr, 10);
		}
	}
	return -1;
}

bool BenchMemory::ResetPeak()
{
	std::ofstream ClearRefs("/proc/self/clear_refs");
	ClearRefs << "5";
	ClearRefs.flush();
	return static_cast<bool>(ClearRefs);
}

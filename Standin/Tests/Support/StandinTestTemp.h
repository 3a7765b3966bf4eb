#pragma once

#include <string>

// Temporary folders of the GoogleTest programs. Each is made fresh with mkdtemp under the temporary folder ($TMPDIR
// when set, else /tmp), so runs by different users or at the same time never share or block one another's folders;
// the test that makes one removes it.
namespace StandinTestTemp
{
	/** A new, empty folder "<temporary folder>/<Prefix>-XXXXXX" (UTF-8, no final slash); empty when none can be made. */
	std::string MakeFolder(const char* Prefix);
}

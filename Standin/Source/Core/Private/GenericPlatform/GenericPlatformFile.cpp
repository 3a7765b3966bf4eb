#include "GenericPlatform/GenericPlatformFile.h"

namespace
{
	/** Adapts the function form of a directory visitor to the class form. */
	class FFunctionDirectoryVisitor final : public IPlatformFile::FDirectoryVisitor
	{
	public:
		explicit FFunctionDirectoryVisitor(IPlatformFile::FDirectoryVisitorFunc InFunc)
			: Func(InFunc)
		{
		}

		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
		{
			return Func(FilenameOrDirectory, bIsDirectory);
		}

	private:
		IPlatformFile::FDirectoryVisitorFunc Func;
	};
}

bool IPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFunctionDirectoryVisitor Adapter(Visitor);
	return IterateDirectory(Directory, static_cast<FDirectoryVisitor&>(Adapter));
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	FFunctionDirectoryVisitor Adapter(Visitor);
	return IterateDirectoryRecursively(Directory, static_cast<FDirectoryVisitor&>(Adapter));
}

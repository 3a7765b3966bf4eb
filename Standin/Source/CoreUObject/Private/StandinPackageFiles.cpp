#include "Standin/StandinPackageFiles.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"
#include "UObject/PackageFileSummary.h"

namespace StandinPackageFiles
{
	bool SaveSwapped(const FString& From, const FString& To)
	{
		TArray<uint8> Original;
		if (!FFileHelper::LoadFileToArray(Original, *From))
		{
			return false;
		}
		FMemoryReader Reader(Original);
		FPackageFileSummary Summary;
		Reader << Summary;
		if (Reader.IsError() || uint32(Summary.Tag) != PACKAGE_FILE_TAG || Reader.IsByteSwapping()
			|| Summary.NameOffset < Reader.Tell() || Summary.NameOffset > Original.Num())
		{
			return false;
		}
		Reader.SetUE4Ver(Summary.GetFileVersionUE4());
		Reader.Seek(Summary.NameOffset);
		TArray<FNameEntrySerialized> Names;
		for (int32 Index = 0; Index < Summary.NameCount && !Reader.IsError(); ++Index)
		{
			FNameEntrySerialized& Entry = Names.Emplace_GetRef(ENAME_LinkerConstructor);
			Reader << Entry;
		}
		if (Reader.IsError())
		{
			return false;
		}
		const int64 TableEnd = Reader.Tell();

		TArray<uint8> Swapped;
		FMemoryWriter Writer(Swapped);
		Writer.SetByteSwapping(true);
		Writer.SetUE4Ver(Summary.GetFileVersionUE4());
		Writer << Summary;
		// Whatever lay between the summary and the table keeps its place.
		const int64 SummaryEnd = Writer.Tell();
		Writer.Serialize(Original.GetData() + SummaryEnd, Summary.NameOffset - SummaryEnd);
		for (FNameEntrySerialized& Entry : Names)
		{
			Writer << Entry;
		}
		Writer.Serialize(Original.GetData() + TableEnd, Original.Num() - TableEnd);
		return !Writer.IsError() && FFileHelper::SaveArrayToFile(Swapped, *To);
	}
}

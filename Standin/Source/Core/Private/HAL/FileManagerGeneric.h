#pragma once

#include "HAL/FileManager.h"

/** IFileManager over the POSIX layer, with the engine's defaults and the Windows read-only refusals. */
class FFileManagerGeneric final : public IFileManager
{
public:
	//~ Begin IFileManager Interface
	virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = 0) override;
	virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = 0) override;
	virtual bool FileExists(const TCHAR* Filename) override;
	virtual bool DirectoryExists(const TCHAR* InDirectory) override;
	virtual bool IsReadOnly(const TCHAR* Filename) override;
	virtual bool Delete(const TCHAR* Filename, bool bRequireExists = false, bool bEvenReadOnly = false, bool bQuiet = false) override;
	virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool bReplace = true, bool bEvenIfReadOnly = false, bool bAttributes = false, FCopyProgress* Progress = nullptr, EFileRead ReadFlags = FILEREAD_None, EFileWrite WriteFlags = FILEWRITE_None) override;
	virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool bReplace = true, bool bEvenIfReadOnly = false, bool bAttributes = false, bool bDoNotRetryOrError = false) override;
	virtual bool MakeDirectory(const TCHAR* Path, bool bTree = false) override;
	virtual bool DeleteDirectory(const TCHAR* Path, bool bRequireExists = false, bool bTree = false) override;
	virtual void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) override;
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr) override;
	virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames = true) override;
	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override;
	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) override;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor) override;
	virtual int64 FileSize(const TCHAR* Filename) override;
	virtual FDateTime GetTimeStamp(const TCHAR* Path) override;
	//~ End IFileManager Interface

private:
	/** Further tries of a failed Move, and the wait before each, as in the engine. */
	static constexpr int32 MoveRetries = 10;
	static constexpr float MoveRetrySeconds = 0.5f;

	bool TryMove(const TCHAR* Dest, const TCHAR* Src, bool bReplace);
};

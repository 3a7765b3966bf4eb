#include "wincred.h"
#include "Standin/StandinCredentials.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
	/** One stored credential with its own copies of every string and of the blob. */
	struct FStoredCredential
	{
		DWORD Type = 0;
		std::u16string TargetName;
		std::u16string Comment;
		std::u16string TargetAlias;
		std::u16string UserName;
		FILETIME LastWritten = {0, 0};
		std::vector<uint8> Blob;
		DWORD Persist = 0;
	};

	/** Windows keys generic credentials by target name ignoring case, and type. */
	using FCredentialKey = std::pair<std::u16string, DWORD>;

	void ZeroBytes(void* Bytes, size_t Count)
	{
		if (Count > 0)
		{
			explicit_bzero(Bytes, Count);
		}
	}

	void ZeroBlob(FStoredCredential& Credential)
	{
		ZeroBytes(Credential.Blob.data(), Credential.Blob.size());
		Credential.Blob.clear();
	}

	struct FCredentialTable
	{
		std::mutex Mutex;
		std::map<FCredentialKey, FStoredCredential> Entries;
		DWORD WriteError = 0;

		~FCredentialTable()
		{
			Clear();
		}

		void Clear()
		{
			for (auto& Entry : Entries)
			{
				ZeroBlob(Entry.second);
			}
			Entries.clear();
		}
	};

	FCredentialTable& GetTable()
	{
		static FCredentialTable Table;
		return Table;
	}

	/** The length of a zero-terminated string, or Limit + 1 when it is longer than Limit (never reads past that). */
	size_t BoundedLength(LPCWSTR Text, size_t Limit)
	{
		size_t Length = 0;
		while (Length <= Limit && Text[Length] != 0)
		{
			++Length;
		}
		return Length;
	}

	FCredentialKey MakeKey(LPCWSTR TargetName, size_t Length, DWORD Type)
	{
		std::u16string Folded(TargetName, Length);
		for (char16_t& Char : Folded)
		{
			if (Char >= u'A' && Char <= u'Z')
			{
				Char = static_cast<char16_t>(Char - u'A' + u'a');
			}
		}
		return FCredentialKey(std::move(Folded), Type);
	}

	std::u16string CopyString(LPCWSTR Text)
	{
		return Text != nullptr ? std::u16string(Text) : std::u16string();
	}

	FILETIME Now()
	{
		timespec Time;
		clock_gettime(CLOCK_REALTIME, &Time);
		// 100 ns ticks since 1601-01-01: 11,644,473,600 seconds lie between that day and 1970-01-01.
		const uint64 Ticks = (static_cast<uint64>(Time.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64>(Time.tv_nsec) / 100u;
		FILETIME Result;
		Result.dwLowDateTime = static_cast<DWORD>(Ticks & 0xFFFFFFFFu);
		Result.dwHighDateTime = static_cast<DWORD>(Ticks >> 32);
		return Result;
	}

	BOOL Fail(DWORD ErrorCode)
	{
		SetLastError(ErrorCode);
		return FALSE;
	}

	/** A CredReadW block: the total size in front (so CredFree can zero it), then the record and its data. */
	struct alignas(16) FBlockHeader
	{
		size_t TotalSize;
	};

	size_t AlignUp(size_t Value, size_t Alignment)
	{
		return (Value + Alignment - 1) & ~(Alignment - 1);
	}

	LPWSTR PlaceString(uint8*& Cursor, const std::u16string& Text)
	{
		LPWSTR Destination = reinterpret_cast<LPWSTR>(Cursor);
		std::memcpy(Destination, Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
		Cursor += (Text.size() + 1) * sizeof(char16_t);
		return Destination;
	}
}

BOOL WINAPI CredWriteW(PCREDENTIALW Credential, DWORD Flags)
{
	FCredentialTable& Table = GetTable();
	{
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		if (Table.WriteError != 0)
		{
			return Fail(Table.WriteError);
		}
	}
	if (Credential == nullptr)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Credential->Type != CRED_TYPE_GENERIC)
	{
		return Fail(ERROR_NOT_SUPPORTED);
	}
	const size_t TargetLength = Credential->TargetName != nullptr ? BoundedLength(Credential->TargetName, CRED_MAX_GENERIC_TARGET_NAME_LENGTH) : 0;
	if (TargetLength == 0 || TargetLength > CRED_MAX_GENERIC_TARGET_NAME_LENGTH)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Credential->CredentialBlobSize > CRED_MAX_CREDENTIAL_BLOB_SIZE || (Credential->CredentialBlobSize != 0 && Credential->CredentialBlob == nullptr))
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Credential->Persist < CRED_PERSIST_SESSION || Credential->Persist > CRED_PERSIST_ENTERPRISE)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Credential->AttributeCount != 0)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if ((Credential->UserName != nullptr && BoundedLength(Credential->UserName, CRED_MAX_USERNAME_LENGTH) > CRED_MAX_USERNAME_LENGTH)
		|| (Credential->Comment != nullptr && BoundedLength(Credential->Comment, CRED_MAX_STRING_LENGTH) > CRED_MAX_STRING_LENGTH)
		|| (Credential->TargetAlias != nullptr && BoundedLength(Credential->TargetAlias, CRED_MAX_STRING_LENGTH) > CRED_MAX_STRING_LENGTH))
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Flags != 0 || Credential->Flags != 0)
	{
		return Fail(ERROR_INVALID_FLAGS);
	}

	FStoredCredential Stored;
	Stored.Type = Credential->Type;
	Stored.TargetName.assign(Credential->TargetName, TargetLength);
	Stored.Comment = CopyString(Credential->Comment);
	Stored.TargetAlias = CopyString(Credential->TargetAlias);
	Stored.UserName = CopyString(Credential->UserName);
	Stored.Blob.assign(Credential->CredentialBlob, Credential->CredentialBlob + Credential->CredentialBlobSize);
	Stored.Persist = Credential->Persist;
	Stored.LastWritten = Now();

	std::lock_guard<std::mutex> Lock(Table.Mutex);
	FStoredCredential& Slot = Table.Entries[MakeKey(Credential->TargetName, TargetLength, Credential->Type)];
	ZeroBlob(Slot);
	Slot = std::move(Stored);
	return TRUE;
}

BOOL WINAPI CredReadW(LPCWSTR TargetName, DWORD Type, DWORD Flags, PCREDENTIALW* Credential)
{
	if (TargetName == nullptr || Credential == nullptr)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Flags != 0)
	{
		return Fail(ERROR_INVALID_FLAGS);
	}
	const size_t TargetLength = BoundedLength(TargetName, CRED_MAX_GENERIC_TARGET_NAME_LENGTH);
	FCredentialTable& Table = GetTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const auto Found = Table.Entries.find(MakeKey(TargetName, TargetLength, Type));
	if (Found == Table.Entries.end())
	{
		return Fail(ERROR_NOT_FOUND);
	}
	const FStoredCredential& Stored = Found->second;

	const size_t StringsSize = (Stored.TargetName.size() + Stored.Comment.size() + Stored.TargetAlias.size() + Stored.UserName.size() + 4) * sizeof(char16_t);
	const size_t RecordOffset = sizeof(FBlockHeader);
	const size_t StringsOffset = AlignUp(RecordOffset + sizeof(CREDENTIALW), alignof(char16_t));
	const size_t BlobOffset = StringsOffset + StringsSize;
	const size_t TotalSize = BlobOffset + Stored.Blob.size();
	uint8* const Block = static_cast<uint8*>(std::calloc(1, TotalSize));
	if (Block == nullptr)
	{
		// ERROR_NOT_ENOUGH_MEMORY, as Windows reports a failed allocation.
		return Fail(8);
	}
	reinterpret_cast<FBlockHeader*>(Block)->TotalSize = TotalSize;
	CREDENTIALW* const Record = reinterpret_cast<CREDENTIALW*>(Block + RecordOffset);
	uint8* Cursor = Block + StringsOffset;
	Record->Flags = 0;
	Record->Type = Stored.Type;
	Record->TargetName = PlaceString(Cursor, Stored.TargetName);
	Record->Comment = Stored.Comment.empty() ? nullptr : PlaceString(Cursor, Stored.Comment);
	Record->TargetAlias = Stored.TargetAlias.empty() ? nullptr : PlaceString(Cursor, Stored.TargetAlias);
	Record->UserName = Stored.UserName.empty() ? nullptr : PlaceString(Cursor, Stored.UserName);
	Record->LastWritten = Stored.LastWritten;
	Record->CredentialBlobSize = static_cast<DWORD>(Stored.Blob.size());
	Record->CredentialBlob = Stored.Blob.empty() ? nullptr : Block + BlobOffset;
	if (!Stored.Blob.empty())
	{
		std::memcpy(Block + BlobOffset, Stored.Blob.data(), Stored.Blob.size());
	}
	Record->Persist = Stored.Persist;
	Record->AttributeCount = 0;
	Record->Attributes = nullptr;
	*Credential = Record;
	return TRUE;
}

VOID WINAPI CredFree(PVOID Buffer)
{
	if (Buffer == nullptr)
	{
		return;
	}
	uint8* const Block = static_cast<uint8*>(Buffer) - sizeof(FBlockHeader);
	ZeroBytes(Block, reinterpret_cast<FBlockHeader*>(Block)->TotalSize);
	std::free(Block);
}

BOOL WINAPI CredDeleteW(LPCWSTR TargetName, DWORD Type, DWORD Flags)
{
	if (TargetName == nullptr)
	{
		return Fail(ERROR_INVALID_PARAMETER);
	}
	if (Flags != 0)
	{
		return Fail(ERROR_INVALID_FLAGS);
	}
	FCredentialTable& Table = GetTable();
	std::lock_guard<std::mutex> Lock(Table.Mutex);
	const auto Found = Table.Entries.find(MakeKey(TargetName, BoundedLength(TargetName, CRED_MAX_GENERIC_TARGET_NAME_LENGTH), Type));
	if (Found == Table.Entries.end())
	{
		return Fail(ERROR_NOT_FOUND);
	}
	ZeroBlob(Found->second);
	Table.Entries.erase(Found);
	return TRUE;
}

namespace StandinCredentials
{
	void SetWriteError(uint32 Code)
	{
		FCredentialTable& Table = GetTable();
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		Table.WriteError = Code;
	}

	void Reset()
	{
		FCredentialTable& Table = GetTable();
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		Table.Clear();
		Table.WriteError = 0;
	}

	int32 Num()
	{
		FCredentialTable& Table = GetTable();
		std::lock_guard<std::mutex> Lock(Table.Mutex);
		return static_cast<int32>(Table.Entries.size());
	}
}

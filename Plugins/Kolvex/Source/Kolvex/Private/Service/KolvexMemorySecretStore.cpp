// A token store that keeps the token in memory only, so nothing reaches the system's credential store.

#include "Service/KolvexMemorySecretStore.h"

bool FKolvexMemorySecretStore::Save(const FString& InToken)
{
	Token = InToken;
	return true;
}

bool FKolvexMemorySecretStore::Load(FString& OutToken)
{
	OutToken = Token;
	return !OutToken.IsEmpty();
}

void FKolvexMemorySecretStore::Delete()
{
	Token.Empty();
}

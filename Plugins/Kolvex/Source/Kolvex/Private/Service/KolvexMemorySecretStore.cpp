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

#pragma once

#include "CoreMinimal.h"
#include "Service/KolvexSecretStore.h"

/** A token store that keeps the token in this object's memory only: nothing reaches the system's credential store. */
class FKolvexMemorySecretStore : public IKolvexSecretStore
{
public:
	//~ Begin IKolvexSecretStore
	virtual bool Save(const FString& InToken) override;
	virtual bool Load(FString& OutToken) override;
	virtual void Delete() override;
	//~ End IKolvexSecretStore

private:
	/** The kept token; empty when none. */
	FString Token;
};

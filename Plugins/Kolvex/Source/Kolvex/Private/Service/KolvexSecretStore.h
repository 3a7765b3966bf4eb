#pragma once

#include "CoreMinimal.h"

/**
 * Keeps the one secret that outlives an editor run: the refresh token of the sign-in. Stores are made as shared
 * objects and held by shared pointers (the sign-in session holds one). Game thread only; no store takes a lock.
 */
class IKolvexSecretStore
{
public:
	virtual ~IKolvexSecretStore() = default;

	/** Keeps Token, replacing what was kept. True on success; on failure the previous token may be gone or kept. */
	virtual bool Save(const FString& Token) = 0;

	/**
	 * Writes the kept token into OutToken and answers whether it is non-empty. When nothing can be read the answer is
	 * false and OutToken is left as it was.
	 */
	virtual bool Load(FString& OutToken) = 0;

	/** Forgets the kept token; forgetting nothing is not an error. */
	virtual void Delete() = 0;
};

#pragma once

#include "CoreMinimal.h"
#include "Service/KolvexSecretStore.h"

/**
 * A token store over one generic credential of the Windows Credential Manager, persisted for this user on this
 * machine, under the user name "Kolvex". The token is the credential's blob as UTF-8 without a terminator. The object
 * remembers nothing but the target name: every call goes to the Credential Manager. Game thread.
 */
class FKolvexSystemSecretStore : public IKolvexSecretStore
{
public:
	/** A store for the credential named InTargetName; nothing is read or written yet. */
	explicit FKolvexSystemSecretStore(const FString& InTargetName);

	/**
	 * The credential target for the service at SiteBaseUrl: "Kolvex/" and the address's host in lower case, with
	 * ":<port>" when the address names a port other than its scheme's default ("Kolvex/brinmar.example" for the
	 * built-in site). A refresh token is only ever handed to the service it was issued by: a project whose settings
	 * name another site gets a credential of its own. An address without a usable http or https authority gets
	 * "Kolvex/invalid:" and the address as written, which no site's target can equal. Any thread.
	 */
	static FString TargetNameForSite(const FString& SiteBaseUrl);

	//~ Begin IKolvexSecretStore
	/** Writes the credential (KolvexCredentials::WriteGeneric); on failure the Windows last-error code is left as the write set it. */
	virtual bool Save(const FString& Token) override;
	/** Reads the credential (KolvexCredentials::ReadGeneric); a missing credential answers false and leaves OutToken alone. */
	virtual bool Load(FString& OutToken) override;
	/** Deletes the credential (KolvexCredentials::DeleteGeneric); an absent credential is not an error. */
	virtual void Delete() override;
	//~ End IKolvexSecretStore

	/** The credential's target name. */
	const FString& GetTargetName() const
	{
		return TargetName;
	}

private:
	/** The credential's target name, fixed at construction. */
	FString TargetName;
};

#pragma once

#include "CoreMinimal.h"
#include "IAssetTools.h"
#include "Modules/ModuleInterface.h"

/** The module "AssetTools"; its Get() is the one asset-tools object. Game thread. */
class ASSETTOOLS_API FAssetToolsModule : public IModuleInterface
{
public:
	FAssetToolsModule();
	virtual ~FAssetToolsModule();

	/** The asset tools. */
	virtual IAssetTools& Get() const;

	/** The module, loaded if needed. */
	static FAssetToolsModule& GetModule();

private:
	TUniquePtr<IAssetTools> AssetTools;
};

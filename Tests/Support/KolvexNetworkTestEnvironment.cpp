// Linked into every plugin test program that talks HTTP (kolvex_gtest(... NETWORK)): registering here, once, keeps the
// programs from each carrying their own copy of the same environment.

#include "CoreMinimal.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

namespace
{
	/** Unloads the network modules after the last test, as the editor does at exit, so the HTTP worker is joined. */
	class FKolvexNetworkTestEnvironment : public testing::Environment
	{
	public:
		virtual void TearDown() override
		{
			FModuleManager::Get().UnloadModule(TEXT("HTTPServer"));
			FModuleManager::Get().UnloadModule(TEXT("HTTP"));
		}
	};

	testing::Environment* const GKolvexNetworkTestEnvironment = testing::AddGlobalTestEnvironment(new FKolvexNetworkTestEnvironment);
}

#pragma once

#include "CoreMinimal.h"

/** The kinds of compatibility findings. Only Blocking stops an install. */
enum class EKolvexFindingKind : uint8
{
	/** A package file saved by a newer engine. */
	Blocking = 0,
	/** A plugin with source that the editor offers to compile at the next start. */
	CompilesOnRestart = 1,
	/** A plugin with source in a project without code. */
	NeedsCompiler = 2,
	/** A plugin compiled for another engine, without source. */
	IncompatibleBinaries = 3,
	/** A plugin whose descriptor names another engine version. */
	OtherEngineVersion = 4,
};

/** One compatibility finding. A plain value. */
struct FKolvexFinding
{
	EKolvexFindingKind Kind = EKolvexFindingKind::Blocking;

	/** For Blocking the package file relative to the package folder; otherwise the plugin's name. */
	FString File;

	FString Message;
};

#pragma once

#include "CoreMinimal.h"

/** A request path relative to the server's root ("/api/items"). */
struct HTTPSERVER_API FHttpPath
{
public:
	FHttpPath() = default;

	/** Takes the path as given. */
	FHttpPath(FString InPath);

	/** The path text. */
	const FString& GetPath() const
	{
		return Path;
	}

	/** Replaces the path text. */
	void SetPath(const FString& InPath)
	{
		Path = InPath;
	}

	/** Whether this is the root path "/". */
	bool IsRoot() const;

	/**
	 * Whether the router accepts the path for a route: it starts with "/", is not the bare root "/", and holds none
	 * of the characters . , ; : ~ # [ ] { } | ^ and the backslash.
	 */
	bool IsValidPath() const;

	/** Splits the path at "/" into its non-empty segments; returns their count. */
	uint32 ParsePathTokens(TArray<FString>& OutPathTokens) const;

private:
	FString Path;
};

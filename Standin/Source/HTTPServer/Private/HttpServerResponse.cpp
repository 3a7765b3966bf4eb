#include "HttpServerResponse.h"

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(const FString& Text, const FString& ContentType)
{
	TUniquePtr<FHttpServerResponse> Response = MakeUnique<FHttpServerResponse>();
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	Response->Body.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	Response->Headers.Add(TEXT("Content-Type"), TArray<FString>{ ContentType });
	return Response;
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(TArray<uint8>&& RawBytes, FString ContentType)
{
	TUniquePtr<FHttpServerResponse> Response = MakeUnique<FHttpServerResponse>();
	Response->Body = MoveTemp(RawBytes);
	Response->Headers.Add(TEXT("Content-Type"), TArray<FString>{ MoveTemp(ContentType) });
	return Response;
}

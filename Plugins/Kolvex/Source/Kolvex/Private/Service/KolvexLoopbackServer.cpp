// The loopback server that receives the sign-in redirect on 127.0.0.1.

#include "Service/KolvexLoopbackServer.h"

#include "Containers/Ticker.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "HAL/PlatformTime.h"
#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

namespace KolvexLoopback
{
	/** Pending connections the system may queue before the next poll accepts them. */
	constexpr int32 ListenBacklog = 4;

	/** Seconds between two polls of the sockets. */
	constexpr float PollIntervalSeconds = 0.02f;

	/** The most bytes one receive asks for. */
	constexpr int32 ReceiveSize = 2048;

	/** No further receive once a connection has sent this many bytes without the end of a request head. */
	constexpr int32 MaxCollectedBytes = 16384;

	/** Seconds a connection has, from its acceptance, to send a complete request head. */
	constexpr double ConnectionDeadlineSeconds = 10.0;

	/** Blank line that ends an HTTP request head. */
	const TCHAR* const HeadEnd = TEXT("\r\n\r\n");

	/** The page the browser shows once the service has sent it back to the plugin. */
	const TCHAR* const CallbackPage =
		TEXT("<!doctype html><html><head><meta charset=\"utf-8\"><title>Kolvex</title></head>")
			TEXT("<body style=\"font-family:sans-serif;margin:3em\"><p>已授权，可以回到 Unreal 了。</p>")
				TEXT("<p>Signed in. You can return to Unreal Editor.</p></body></html>");

	TArray<uint8> ToUtf8Bytes(const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text, Text.Len());
		TArray<uint8> Bytes;
		Bytes.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
		return Bytes;
	}

	/** The received bytes as text; the text ends at its first zero character. */
	FString DecodeReceived(const TArray<uint8>& Received)
	{
		int32 Count = Received.Num();
		if (Count > 0 && Received[Count - 1] == 0)
		{
			--Count;
		}
		if (Count <= 0)
		{
			return FString();
		}
		// A conversion given a length is not zero-terminated: copy exactly its length, then cut at the first zero.
		const FUTF8ToTCHAR Text(reinterpret_cast<const ANSICHAR*>(Received.GetData()), Count);
		FString Decoded(Text.Length(), Text.Get());
		int32 ZeroAt = INDEX_NONE;
		if (Decoded.FindChar(TCHAR(0), ZeroAt))
		{
			Decoded.LeftInline(ZeroAt);
		}
		return Decoded;
	}
}

FKolvexLoopbackServer::~FKolvexLoopbackServer()
{
	Stop();
}

bool FKolvexLoopbackServer::Start(FCallbackHandler InHandler)
{
	Stop();

	ISocketSubsystem* const SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (SocketSubsystem == nullptr)
	{
		return false;
	}

	const TSharedRef<FInternetAddr> Address = SocketSubsystem->CreateInternetAddr(FNetworkProtocolTypes::IPv4);
	Address->SetLoopbackAddress();
	Address->SetPort(0);

	ListenSocket = SocketSubsystem->CreateSocket(NAME_Stream, TEXT("Kolvex login"), FNetworkProtocolTypes::IPv4);
	if (ListenSocket == nullptr || !ListenSocket->Bind(*Address) || !ListenSocket->Listen(KolvexLoopback::ListenBacklog))
	{
		Stop();
		return false;
	}

	ListenSocket->SetNonBlocking(true);
	Port = ListenSocket->GetPortNo();
	Handler = MoveTemp(InHandler);
	TickHandle = FTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FKolvexLoopbackServer::Poll), KolvexLoopback::PollIntervalSeconds);
	return true;
}

void FKolvexLoopbackServer::Stop()
{
	if (TickHandle.IsValid())
	{
		FTicker::GetCoreTicker().RemoveTicker(TickHandle);
		TickHandle.Reset();
	}
	for (FConnection& Connection : Connections)
	{
		DestroySocket(Connection.Socket);
	}
	Connections.Empty();
	if (ListenSocket != nullptr)
	{
		DestroySocket(ListenSocket);
		ListenSocket = nullptr;
	}
	Handler = FCallbackHandler();
}

bool FKolvexLoopbackServer::Poll(float /*DeltaTime*/)
{
	bool bHasPendingConnection = false;
	while (ListenSocket != nullptr && ListenSocket->HasPendingConnection(bHasPendingConnection) && bHasPendingConnection)
	{
		FSocket* const Client = ListenSocket->Accept(TEXT("Kolvex login client"));
		if (Client == nullptr)
		{
			break;
		}
		Client->SetNonBlocking(true);
		FConnection& Connection = Connections.Emplace_GetRef();
		Connection.Socket = Client;
		Connection.AcceptedAt = FPlatformTime::Seconds();
	}

	// Newest first, so a connection taken out of the list never moves one still to be visited.
	for (int32 Index = Connections.Num() - 1; Index >= 0; --Index)
	{
		FConnection& Connection = Connections[Index];
		while (Connection.Received.Num() < KolvexLoopback::MaxCollectedBytes)
		{
			uint8 Buffer[KolvexLoopback::ReceiveSize];
			int32 BytesRead = 0;
			if (!Connection.Socket->Recv(Buffer, KolvexLoopback::ReceiveSize, BytesRead) || BytesRead <= 0)
			{
				break;
			}
			Connection.Received.Append(Buffer, BytesRead);
		}

		const FString Text = KolvexLoopback::DecodeReceived(Connection.Received);
		const bool bHeadComplete = Text.Contains(KolvexLoopback::HeadEnd, ESearchCase::CaseSensitive);
		const bool bCapReached = Connection.Received.Num() >= KolvexLoopback::MaxCollectedBytes;
		const bool bDeadlinePassed = FPlatformTime::Seconds() - Connection.AcceptedAt >= KolvexLoopback::ConnectionDeadlineSeconds;
		if (!bHeadComplete && !bCapReached && !bDeadlinePassed)
		{
			continue;
		}

		FSocket* const Socket = Connection.Socket;
		Connections.RemoveAt(Index);

		TMap<FString, FString> Query;
		const bool bCallback = bHeadComplete && AnswerRequest(*Socket, Text, Query);
		DestroySocket(Socket);

		if (bCallback)
		{
			// The handler may end the sign-in and destroy this server: nothing here is touched once it has run.
			FCallbackHandler LocalHandler = MoveTemp(Handler);
			Stop();
			if (LocalHandler)
			{
				LocalHandler(Query);
			}
			return false;
		}
	}
	return true;
}

bool FKolvexLoopbackServer::AnswerRequest(FSocket& Socket, const FString& Text, TMap<FString, FString>& OutQuery)
{
	FString RequestLine = Text;
	const int32 LineEnd = Text.Find(TEXT("\r\n"), ESearchCase::CaseSensitive);
	if (LineEnd != INDEX_NONE)
	{
		RequestLine = Text.Left(LineEnd);
	}

	TArray<FString> Pieces;
	RequestLine.ParseIntoArray(Pieces, TEXT(" "), true);

	FString Path;
	FString QueryText;
	if (Pieces.Num() >= 2)
	{
		const FString& Target = Pieces[1];
		if (!Target.Split(TEXT("?"), &Path, &QueryText, ESearchCase::CaseSensitive))
		{
			Path = Target;
		}
	}

	if (Pieces.Num() >= 2 && Pieces[0].Equals(TEXT("GET"), ESearchCase::IgnoreCase) && Path.Equals(TEXT("/callback"), ESearchCase::IgnoreCase))
	{
		TArray<FString> Parameters;
		QueryText.ParseIntoArray(Parameters, TEXT("&"), true);
		for (const FString& Parameter : Parameters)
		{
			const int32 Equals = Parameter.Find(TEXT("="), ESearchCase::CaseSensitive);
			if (Equals == INDEX_NONE)
			{
				continue;
			}
			OutQuery.Add(FGenericPlatformHttp::UrlDecode(Parameter.Left(Equals)), FGenericPlatformHttp::UrlDecode(Parameter.Mid(Equals + 1)));
		}
		SendAnswer(Socket, TEXT("200 OK"), KolvexLoopback::ToUtf8Bytes(KolvexLoopback::CallbackPage));
		return true;
	}

	SendAnswer(Socket, TEXT("404 Not Found"), TArray<uint8>());
	return false;
}

void FKolvexLoopbackServer::SendAnswer(FSocket& Socket, const TCHAR* Status, const TArray<uint8>& Body)
{
	const FString Head = FString::Printf(
		TEXT("HTTP/1.1 %s\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"),
		Status,
		Body.Num());
	const TArray<uint8> HeadBytes = KolvexLoopback::ToUtf8Bytes(Head);

	int32 BytesSent = 0;
	Socket.Send(HeadBytes.GetData(), HeadBytes.Num(), BytesSent);
	if (Body.Num() > 0)
	{
		Socket.Send(Body.GetData(), Body.Num(), BytesSent);
	}
}

void FKolvexLoopbackServer::DestroySocket(FSocket* Socket)
{
	if (Socket == nullptr)
	{
		return;
	}
	Socket->Close();
	if (ISocketSubsystem* const SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM))
	{
		SocketSubsystem->DestroySocket(Socket);
	}
}

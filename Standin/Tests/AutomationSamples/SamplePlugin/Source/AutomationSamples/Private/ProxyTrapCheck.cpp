// Shows that the environment every automation run gets is a trap for requests that leave the machine: libcurl takes
// its proxy from the environment (as the HTTP module does when no proxy of its own is set), and the environment's
// proxy points nowhere, while loopback addresses skip it and reach this machine's servers directly.

#include "CoreMinimal.h"
#include "Misc/AutomationTest.h"
#include "SampleLatentSteps.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace
{
	/** What one request through libcurl ended with. */
	struct FProbeResult
	{
		int32 Code = -1;
		int32 PrimaryPort = -1;
		/** Whether the loopback listener had a connection waiting right after the request. */
		bool bListenerReached = false;
	};

	/** One request to Url, with whatever proxy the environment gives. */
	FProbeResult ProbeOnce(const FString& Url)
	{
		FProbeResult Result;
		CURL* Handle = curl_easy_init();
		if (Handle == nullptr)
		{
			return Result;
		}
		curl_easy_setopt(Handle, CURLOPT_URL, TCHAR_TO_UTF8(*Url));
		curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
		curl_easy_setopt(Handle, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
		// Only the connection matters: the listener below never answers, so nothing more is asked of it.
		curl_easy_setopt(Handle, CURLOPT_CONNECT_ONLY, 1L);
		Result.Code = (int32)curl_easy_perform(Handle);
		long Port = -1;
		curl_easy_getinfo(Handle, CURLINFO_PRIMARY_PORT, &Port);
		Result.PrimaryPort = (int32)Port;
		curl_easy_cleanup(Handle);
		return Result;
	}

	/** A loopback listener on a port of the system's choice; its backlog completes connections without accept. */
	struct FLoopbackListener
	{
		int Socket = -1;
		int32 Port = 0;

		FLoopbackListener()
		{
			Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			Address.sin_port = 0;
			socklen_t Length = sizeof(Address);
			if (Socket >= 0 && bind(Socket, (sockaddr*)&Address, sizeof(Address)) == 0 && listen(Socket, 8) == 0
				&& getsockname(Socket, (sockaddr*)&Address, &Length) == 0)
			{
				Port = ntohs(Address.sin_port);
			}
		}

		/** Whether a connection waits in the backlog; accepts it, so the next request is judged afresh. */
		bool TakePendingConnection() const
		{
			pollfd Poll = {};
			Poll.fd = Socket;
			Poll.events = POLLIN;
			if (poll(&Poll, 1, 0) != 1)
			{
				return false;
			}
			const int Accepted = accept4(Socket, nullptr, nullptr, SOCK_CLOEXEC);
			if (Accepted >= 0)
			{
				close(Accepted);
			}
			return true;
		}

		~FLoopbackListener()
		{
			if (Socket >= 0)
			{
				close(Socket);
			}
		}
	};

	/** State shared between the check's steps and the worker that makes the blocking libcurl calls. */
	struct FProxyTrapProbe
	{
		FLoopbackListener Listener;
		FProbeResult Loopback;
		FProbeResult Elsewhere;
		std::atomic<bool> bDone{ false };
		std::thread Worker;

		~FProxyTrapProbe()
		{
			if (Worker.joinable())
			{
				Worker.join();
			}
		}
	};

	FString ReadEnvironment(const char* Name)
	{
		const char* Value = getenv(Name);
		return Value != nullptr ? FString(UTF8_TO_TCHAR(Value)) : FString();
	}
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FSampleProxyTrapTest, "Samples.Environment.ProxyTrap", EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FSampleProxyTrapTest::RunTest(const FString& Parameters)
{
	TestEqual(TEXT("http_proxy"), ReadEnvironment("http_proxy"), TEXT("http://127.0.0.1:9"));
	TestEqual(TEXT("https_proxy"), ReadEnvironment("https_proxy"), TEXT("http://127.0.0.1:9"));
	TestEqual(TEXT("ALL_PROXY"), ReadEnvironment("ALL_PROXY"), TEXT("http://127.0.0.1:9"));
	TestEqual(TEXT("no_proxy"), ReadEnvironment("no_proxy"), TEXT("127.0.0.1,localhost"));
	TestEqual(TEXT("NO_PROXY"), ReadEnvironment("NO_PROXY"), TEXT("127.0.0.1,localhost"));

	TSharedPtr<FProxyTrapProbe> Probe = MakeShared<FProxyTrapProbe>();
	if (!TestTrue(TEXT("loopback listener bound"), Probe->Listener.Port > 0))
	{
		return false;
	}
	const FString LoopbackUrl = FString::Printf(TEXT("http://127.0.0.1:%d/probe"), Probe->Listener.Port);
	// A name that never resolves: only through a proxy can libcurl get as far as connecting for it.
	const FString ElsewhereUrl = TEXT("http://proxy-trap-probe.invalid/probe");

	// libcurl blocks while it connects; that belongs on a worker, never on the game thread.
	FProxyTrapProbe* RawProbe = Probe.Get();
	Probe->Worker = std::thread([RawProbe, LoopbackUrl, ElsewhereUrl]()
	{
		RawProbe->Loopback = ProbeOnce(LoopbackUrl);
		RawProbe->Loopback.bListenerReached = RawProbe->Listener.TakePendingConnection();
		RawProbe->Elsewhere = ProbeOnce(ElsewhereUrl);
		RawProbe->Elsewhere.bListenerReached = RawProbe->Listener.TakePendingConnection();
		RawProbe->bDone = true;
	});

	AutomationSamples::WaitUntil(this, TEXT("the libcurl probes"), [Probe]() { return Probe->bDone.load(); }, 20.0);
	AutomationSamples::RunLatent([this, Probe]()
	{
		// A loopback address skips the proxy and reaches the listener itself.
		TestEqual(TEXT("result on loopback"), Probe->Loopback.Code, (int32)CURLE_OK);
		TestEqual(TEXT("port reached on loopback"), Probe->Loopback.PrimaryPort, Probe->Listener.Port);
		TestTrue(TEXT("listener reached on loopback"), Probe->Loopback.bListenerReached);
		// Anything else goes to the trap, which refuses it (without the proxy the name would not even resolve).
		TestEqual(TEXT("result for another host"), Probe->Elsewhere.Code, (int32)CURLE_COULDNT_CONNECT);
		TestFalse(TEXT("listener reached for another host"), Probe->Elsewhere.bListenerReached);
	});
	return true;
}

// The queue: slots for members and others (jobs waiting for a ticket hold theirs), accounts and device keys, and the
// job controls in every state. Tickets are held back by the test desk, so no byte is transferred here.

#include "DownloadTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"

namespace
{
	/** A ticket that no request may ever use: a test that sees it applied has let a stale ticket through. */
	FKolvexTicketResult UnusableTicket()
	{
		FKolvexTicketResult Result;
		Result.bOk = true;
		Result.Ticket.Url = TEXT("https://unused.invalid/file");
		Result.Ticket.Size = 5;
		Result.Ticket.Tier = TEXT("free");
		return Result;
	}

	/** The "state" of the job's record once the manager's queued saves are done. */
	FString RecordState(const FKolvexDownloadManager& Manager, const FGuid& Id)
	{
		Manager.FlushSaves();
		FString Text;
		FFileHelper::LoadFileToString(Text, *Manager.GetRecordPath(Id));
		const int32 At = Text.Find(TEXT("\"state\":\""));
		return At == INDEX_NONE ? FString() : Text.Mid(At + 9).Left(Text.Mid(At + 9).Find(TEXT("\"")));
	}
}

TEST_F(FDownloadTest, SlotsCountJobsWaitingForTheirTicket)
{
	Desk->bDefer = true;
	Desk->Answer = &UnusableTicket;

	const FGuid A = Manager->Enqueue(TEXT("a"), FString());
	EXPECT_EQ(StateOf(A), EKolvexDownloadState::Downloading) << "the first job is running when Enqueue returns";
	const FGuid B = Manager->Enqueue(TEXT("b"), FString());
	EXPECT_EQ(StateOf(B), EKolvexDownloadState::Queued) << "one slot without membership, taken by a job waiting for its ticket";
	EXPECT_EQ(Desk->Calls, 1);

	Manager->SetAccount(TEXT("acct-1"), true);
	EXPECT_EQ(StateOf(B), EKolvexDownloadState::Downloading) << "a member gets a second slot";
	const FGuid C = Manager->Enqueue(TEXT("c"), FString());
	EXPECT_EQ(StateOf(C), EKolvexDownloadState::Queued);
	EXPECT_EQ(Desk->Calls, 2);

	// Pausing a job that waits for its ticket frees the slot at once; its ticket, when it comes, is ignored.
	Manager->Pause(A);
	EXPECT_EQ(StateOf(A), EKolvexDownloadState::Paused);
	EXPECT_EQ(StateOf(C), EKolvexDownloadState::Downloading);
	ASSERT_TRUE(Desk->ReleaseOne());
	EXPECT_EQ(StateOf(A), EKolvexDownloadState::Paused);
	EXPECT_EQ(JobOf(A).Size, 0) << "a stale ticket is not applied";

	// Resumed while the others hold both slots, it waits; a freed slot starts it and it asks for a fresh ticket.
	Manager->Resume(A);
	EXPECT_EQ(StateOf(A), EKolvexDownloadState::Queued);
	Manager->Cancel(B);
	EXPECT_EQ(StateOf(A), EKolvexDownloadState::Downloading);
	EXPECT_EQ(Desk->Calls, 4);
	EXPECT_EQ(ToStd(Desk->Slugs.Last()), "a");
}

TEST_F(FDownloadTest, AccountChangesPauseOnlyJobsWithoutADeviceKey)
{
	Desk->bDefer = true;
	Manager->SetAccount(TEXT("acct-1"), true);
	const FGuid Plain = Manager->Enqueue(TEXT("plain"), FString());
	const FGuid Keyed = Manager->Enqueue(TEXT("keyed"), TEXT("dev-abcdefgh"));
	const FGuid Waiting = Manager->Enqueue(TEXT("waiting"), FString());
	EXPECT_EQ(ToStd(Desk->DeviceIds[1]), "dev-abcdefgh");
	ASSERT_EQ(StateOf(Plain), EKolvexDownloadState::Downloading);
	ASSERT_EQ(StateOf(Keyed), EKolvexDownloadState::Downloading);
	ASSERT_EQ(StateOf(Waiting), EKolvexDownloadState::Queued);

	Manager->SetAccount(TEXT("acct-2"), true);
	EXPECT_EQ(StateOf(Plain), EKolvexDownloadState::Paused);
	EXPECT_EQ(ToStd(RecordState(*Manager, Plain)), "paused");
	EXPECT_EQ(StateOf(Keyed), EKolvexDownloadState::Downloading) << "a device key runs whatever account is current";
	EXPECT_EQ(StateOf(Waiting), EKolvexDownloadState::Queued) << "queued jobs of another account wait, with a slot free";

	Manager->SetAccount(TEXT("ACCT-1"), true);
	EXPECT_EQ(StateOf(Waiting), EKolvexDownloadState::Downloading) << "the account is compared ignoring case";

	Manager->SetAccount(FString(), false);
	EXPECT_EQ(StateOf(Waiting), EKolvexDownloadState::Paused);
	EXPECT_EQ(StateOf(Keyed), EKolvexDownloadState::Downloading) << "signed out, the keyed job goes on";
	Manager->Cancel(Keyed);
	const FGuid Anonymous = Manager->Enqueue(TEXT("anon"), TEXT("dev-12345678"));
	EXPECT_EQ(StateOf(Anonymous), EKolvexDownloadState::Downloading);
	EXPECT_TRUE(JobOf(Anonymous).AccountId.IsEmpty());
}

class FDownloadControlTest : public FDownloadTest
{
protected:
	/** A fresh folder and manager, then one job brought into State. Returns its id. */
	FGuid MakeJobIn(EKolvexDownloadState State)
	{
		Manager.Reset();
		while (Desk->ReleaseOne())
		{
		}
		IFileManager::Get().DeleteDirectory(*DownloadDir, false, true);
		Desk = MakeShared<FTicketDesk>();
		Desk->bDefer = true;
		RecreateManager();

		if (State == EKolvexDownloadState::Completed)
		{
			const FGuid Id(7, 7, 7, 7);
			const FString Finished = DownloadDir / Id.ToString() + TEXT("-pack.zip");
			WriteText(Finished, TEXT("archive"));
			WriteText(Manager->GetRecordPath(Id), FString::Printf(TEXT("{\"id\":\"%s\",\"accountId\":\"acct-1\",\"state\":\"completed\",\"file\":\"%s\"}"),
				*Id.ToString(), *Finished));
			Manager->LoadJobs();
			return Id;
		}
		if (State == EKolvexDownloadState::Queued)
		{
			Manager->Enqueue(TEXT("blocker"), FString());
		}
		if (State == EKolvexDownloadState::Failed)
		{
			Desk->bDefer = false;
			Desk->Answer = []() { return RefusedTicket(TEXT("membership_required")); };
		}
		const FGuid Id = Manager->Enqueue(TEXT("subject"), FString());
		WriteText(Manager->GetPartPath(Id), TEXT("0123456789"));
		if (State == EKolvexDownloadState::Paused)
		{
			Manager->Pause(Id);
		}
		else if (State == EKolvexDownloadState::Cancelled)
		{
			Manager->Cancel(Id);
		}
		EXPECT_EQ(StateOf(Id), State);
		return Id;
	}

	bool HasAnyFile(const FGuid& Id) const
	{
		return FileExists(Manager->GetRecordPath(Id)) || FileExists(Manager->GetPartPath(Id)) || FileExists(JobOf(Id).File);
	}
};

TEST_F(FDownloadControlTest, ControlsInEveryState)
{
	enum class EOp : uint8
	{
		Pause,
		Resume,
		Cancel,
		Remove
	};
	typedef EKolvexDownloadState S;
	constexpr S Gone = static_cast<S>(255);
	struct FCase
	{
		S From;
		EOp Op;
		S To;
	};
	const FCase Cases[] = {
		{S::Queued, EOp::Pause, S::Paused},
		{S::Downloading, EOp::Pause, S::Paused},
		{S::Paused, EOp::Pause, S::Paused},
		{S::Failed, EOp::Pause, S::Failed},
		{S::Completed, EOp::Pause, S::Completed},
		{S::Cancelled, EOp::Pause, S::Cancelled},

		{S::Paused, EOp::Resume, S::Downloading},
		{S::Failed, EOp::Resume, S::Failed},  // starts again at once and is refused again by the desk
		{S::Queued, EOp::Resume, S::Queued},
		{S::Downloading, EOp::Resume, S::Downloading},
		{S::Completed, EOp::Resume, S::Completed},
		{S::Cancelled, EOp::Resume, S::Cancelled},

		{S::Queued, EOp::Cancel, S::Cancelled},
		{S::Downloading, EOp::Cancel, S::Cancelled},
		{S::Paused, EOp::Cancel, S::Cancelled},
		{S::Failed, EOp::Cancel, S::Cancelled},
		{S::Completed, EOp::Cancel, S::Cancelled},
		{S::Cancelled, EOp::Cancel, S::Cancelled},

		{S::Queued, EOp::Remove, Gone},
		{S::Downloading, EOp::Remove, S::Downloading},
		{S::Paused, EOp::Remove, Gone},
		{S::Failed, EOp::Remove, Gone},
		{S::Completed, EOp::Remove, Gone},
		{S::Cancelled, EOp::Remove, Gone},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "from " << static_cast<int32>(Case.From) << " op " << static_cast<int32>(Case.Op));
		const FGuid Id = MakeJobIn(Case.From);
		const FString Finished = JobOf(Id).File;
		const int32 CallsBefore = Desk->Calls;
		switch (Case.Op)
		{
		case EOp::Pause: Manager->Pause(Id); break;
		case EOp::Resume: Manager->Resume(Id); break;
		case EOp::Cancel: Manager->Cancel(Id); break;
		case EOp::Remove: Manager->Remove(Id); break;
		}

		if (Case.To == Gone)
		{
			EXPECT_EQ(Manager->FindJob(Id), nullptr);
			EXPECT_FALSE(FileExists(Manager->GetRecordPath(Id)));
			EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
			EXPECT_TRUE(Finished.IsEmpty() || !FileExists(Finished));
			continue;
		}
		ASSERT_NE(Manager->FindJob(Id), nullptr);
		EXPECT_EQ(StateOf(Id), Case.To);
		if (Case.To == S::Cancelled)
		{
			EXPECT_FALSE(HasAnyFile(Id)) << "a cancelled job leaves no file";
			EXPECT_TRUE(Finished.IsEmpty() || !FileExists(Finished));
		}
		else
		{
			EXPECT_EQ(ToStd(RecordState(*Manager, Id)), ToStd(GetDownloadStateName(Case.To)));
		}
		if (Case.Op == EOp::Resume && Case.From == S::Failed)
		{
			EXPECT_EQ(Desk->Calls, CallsBefore + 1) << "a resumed job without a ticket asks for one";
			EXPECT_EQ(ToStd(JobOf(Id).Error), "membership_required");
		}
	}
}

TEST_F(FDownloadTest, RefusedTicketFailsWithTheProvidersCode)
{
	TArray<FString> Failures;
	Manager->OnJobFailed.AddLambda([&Failures](FGuid, const FString& Code) { Failures.Add(Code); });
	Desk->Answer = []() { return RefusedTicket(TEXT("membership_required")); };

	const FGuid Id = Manager->Enqueue(TEXT("a"), FString());
	EXPECT_EQ(StateOf(Id), EKolvexDownloadState::Failed);
	EXPECT_EQ(ToStd(JobOf(Id).Error), "membership_required");
	ASSERT_EQ(Failures.Num(), 1);
	EXPECT_EQ(ToStd(Failures[0]), "membership_required");

	// The slot went with the failure: the next job starts.
	Desk->bDefer = true;
	const FGuid Next = Manager->Enqueue(TEXT("b"), FString());
	EXPECT_EQ(StateOf(Next), EKolvexDownloadState::Downloading);
}

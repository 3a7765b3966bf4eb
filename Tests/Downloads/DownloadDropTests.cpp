// Range answers whose connection drops part-way through the body: the engine's HTTP hands the completion the status,
// the headers and what arrived of the body, and the transfer keeps those bytes and asks for the rest. The SHA-256 of
// the finished file is what catches bytes that arrived wrong.

#include "DownloadTestSupport.h"
#include "DroppingRangeHost.h"

#include "Platform/KolvexCrypto.h"

namespace
{
	constexpr int64 MiB = 1048576;

	/** Smaller than a range of the free tier (8 MiB), so every request asks from its first byte to the file's end. */
	constexpr int64 FileSize = 3 * MiB;
	constexpr int64 Half = FileSize / 2;

	/** A cut that does not divide the file: the last answer is the shorter rest. */
	constexpr int64 Step = 700000;
}

class FDroppingHostDownloadTest : public FDownloadTest
{
protected:
	/** A job for a ticket to Host's file with the file's hash. */
	FGuid Enqueue(const FDroppingRangeHost& Host)
	{
		const FString Url = Host.Url();
		const FString Sha256 = KolvexCrypto::Sha256Hex(Host.GetFile());
		Desk->Answer = [Url, Sha256]()
		{
			FKolvexTicketResult Result;
			Result.bOk = true;
			Result.Ticket.Url = Url;
			Result.Ticket.Tier = TEXT("free");
			Result.Ticket.Size = FileSize;
			Result.Ticket.Sha256 = Sha256;
			Result.Ticket.Filename = TEXT("file.bin");
			return Result;
		};
		return Manager->Enqueue(TEXT("file"), FString());
	}
};

TEST_F(FDroppingHostDownloadTest, DroppedAnswerKeepsWhatArrivedAndTheHashDecides)
{
	const struct
	{
		const char* Name;
		FDroppingRangeHost::FPlan Plan;
		EKolvexDownloadState End;
		/** The first byte each request asked for, in order; every request runs to the file's last byte. */
		TArray<int64> Firsts;
	} Cases[] = {
		{"first answer cut half-way", {Half, 1, 0}, EKolvexDownloadState::Completed, {0, Half}},
		// Each answer brings Step new bytes and counts as progress, so no retry is spent: ceil(size / Step) requests.
		{"every answer cut after a step", {Step, MAX_int32, 0}, EKolvexDownloadState::Completed, {0, Step, 2 * Step, 3 * Step, 4 * Step}},
		// The kept bytes pass every range check; the hash fails, and the one whole new download comes out right.
		{"cut answer corrupted once", {Half, 1, 1}, EKolvexDownloadState::Completed, {0, Half, 0}},
		// A second failed verification is no accident of the link: the job fails and its part file goes.
		{"cut answer corrupted in both downloads", {Half, MAX_int32, MAX_int32}, EKolvexDownloadState::Failed, {0, Half, 0, Half}},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FDroppingRangeHost Host(FileSize, Case.Plan);
		ASSERT_TRUE(Host.IsListening());
		const FGuid Id = Enqueue(Host);
		const EKolvexDownloadState End = RunToRest(Id);
		EXPECT_EQ(End, Case.End) << "error \"" << ToStd(JobOf(Id).Error) << "\"";

		TArray<FString> Expected;
		for (const int64 First : Case.Firsts)
		{
			Expected.Add(FString::Printf(TEXT("bytes=%lld-%lld"), First, FileSize - 1));
		}
		EXPECT_EQ(ToStd(FString::Join(Host.GetRanges(), TEXT(", "))), ToStd(FString::Join(Expected, TEXT(", "))));
		EXPECT_EQ(Desk->Calls, 1) << "the ticket is reused";
		Desk->Calls = 0;

		const FKolvexDownloadJob Job = JobOf(Id);
		if (End != Case.End)
		{
			continue;
		}
		if (End == EKolvexDownloadState::Completed)
		{
			EXPECT_EQ(ReadBytes(Job.File), Host.GetFile());
			continue;
		}
		EXPECT_EQ(ToStd(Job.Error), "corrupt");
		EXPECT_FALSE(FileExists(Manager->GetPartPath(Id)));
	}
}

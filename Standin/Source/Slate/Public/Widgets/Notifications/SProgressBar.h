#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** A progress bar: a fraction, or none for the marquee. */
class SLATE_API SProgressBar : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SProgressBar)
	{
	}
		SLATE_ATTRIBUTE(TOptional<float>, Percent)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The fraction now; unset means the marquee. */
	TOptional<float> GetPercent() const
	{
		return Percent.Get(TOptional<float>());
	}

	void SetPercent(TAttribute<TOptional<float>> InPercent)
	{
		Percent = MoveTemp(InPercent);
	}

	//~ Begin SWidget
	virtual FString GetDumpDetails() const override;
	//~ End SWidget

private:
	TAttribute<TOptional<float>> Percent;
};

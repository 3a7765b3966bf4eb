#pragma once

#include "CoreTypes.h"

/**
 * The identity of a performance counter. The stand-in keeps no statistics: every id is the empty value, which the
 * engine's task and ticker calls accept.
 */
struct TStatId
{
	constexpr TStatId() = default;

	/** Always false in the stand-in: no counter is ever registered. */
	constexpr bool IsValidStat() const { return false; }
	constexpr bool IsNone() const { return true; }

	friend constexpr bool operator==(const TStatId&, const TStatId&) { return true; }
	friend constexpr bool operator!=(const TStatId&, const TStatId&) { return false; }
};

// Counter declarations and scopes are accepted and ignored. Each declaration still needs its trailing semicolon
// to be valid at namespace, class and function scope.
#define DECLARE_STATS_GROUP(GroupDesc, GroupId, GroupCat) static_assert(true, "")
#define DECLARE_STATS_GROUP_VERBOSE(GroupDesc, GroupId, GroupCat) static_assert(true, "")
#define DECLARE_CYCLE_STAT(CounterName, StatId, GroupId) static_assert(true, "")
#define DECLARE_CYCLE_STAT_EXTERN(CounterName, StatId, GroupId, API) static_assert(true, "")
#define DEFINE_STAT(Stat) static_assert(true, "")
#define DECLARE_DWORD_COUNTER_STAT(CounterName, StatId, GroupId) static_assert(true, "")
#define DECLARE_DWORD_ACCUMULATOR_STAT(CounterName, StatId, GroupId) static_assert(true, "")
#define DECLARE_MEMORY_STAT(CounterName, StatId, GroupId) static_assert(true, "")
#define GET_STATID(Stat) (TStatId())
#define QUICK_USE_CYCLE_STAT(StatId, GroupId) (TStatId())
#define RETURN_QUICK_DECLARE_CYCLE_STAT(StatId, GroupId) return TStatId()
#define SCOPE_CYCLE_COUNTER(Stat) do { } while (0)
#define QUICK_SCOPE_CYCLE_COUNTER(Stat) do { } while (0)
#define DECLARE_SCOPE_CYCLE_COUNTER(CounterName, Stat, GroupId) do { } while (0)
#define INC_DWORD_STAT(Stat) do { } while (0)
#define DEC_DWORD_STAT(Stat) do { } while (0)
#define INC_DWORD_STAT_BY(Stat, Amount) do { } while (0)
#define DEC_DWORD_STAT_BY(Stat, Amount) do { } while (0)
#define SET_DWORD_STAT(Stat, Value) do { } while (0)
#define TRACE_CPUPROFILER_EVENT_SCOPE(Name) do { } while (0)

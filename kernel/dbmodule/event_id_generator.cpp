// Event ids from EVENTS_GEN, the block of ids reserved around a defragmentation run, and the
// check that moves the generator past every id in the events table.
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/base/format.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kEventIdBlock = 16384;
constexpr std::uint32_t kEventIdGap = 32;
constexpr const char* kNextEventIdSql = "SELECT GEN_ID(EVENTS_GEN, 1) FROM RDB$DATABASE";

std::string GenIdSql(std::uint32_t Step) {
  return Format("SELECT GEN_ID(EVENTS_GEN, %d) FROM RDB$DATABASE", static_cast<std::int32_t>(Step));
}

std::string SetGenSql(std::uint32_t Value) { return Format("SET GENERATOR EVENTS_GEN TO %u", Value); }

// The generator's value as an event id (the column and the generator are signed).
std::uint32_t AsEventId(std::int64_t Value) { return static_cast<std::uint32_t>(Value & 0xFFFFFFFF); }

// The last id in use when a block is released: past an overrun the larger of the counter and
// the generator; with the generator untouched since the reservation the counter, so unused
// reserved ids are given back; otherwise the generator.
std::uint32_t LastUsedEventId(std::uint32_t Next, std::uint32_t Top, std::uint32_t Current) {
  if (Next > Top) return Next > Current ? Next : Current;
  if (Current == Top) return Next;
  return Current;
}

void LogReleaseStart(std::uint32_t Current, std::uint32_t Next, std::uint32_t Top) {
  KrnLogInfo(Format("Значение генератора ленты событий текущее=%u, локальное=%u, резервированное=%u",
                    Current, Next, Top));
}

void LogReleaseEnd(std::uint32_t Value, std::uint32_t Current, std::uint32_t Next, std::uint32_t Top) {
  KrnLogInfo(Format("Значение генератора ленты событий: новое=%u,  текущее=%u, локальное=%u, резервированное=%u",
                    Value, Current, Next, Top));
}

}  // namespace

std::uint32_t TDM_44::xGetNextEventId() {
  try {
    while (EventIdPoolReserving.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // While a reserved block is in force its ids are handed out, also in the moments around
    // the defragmentation run; the release accounts for every one of them.
    if (EventIdPoolActive.load() || (KrnDBDefragmenting.load() && !DbConnected())) return GetLocalNextEventId();
    return AsEventId(xGetNextGenValue(kNextEventIdSql));
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetNextEventId"), E.what());
    return 0;
  }
}

// The generator statements run in the read-write transaction of xWQuery, each reservation,
// release and correction committed at once.
bool TDM_44::xUpdateEventsGen2(bool DoSetPool) {
  std::int32_t step = DoSetPool ? 1 : 100;
  bool done = false;
  ChangeLocalEventIdBlock([&](std::uint32_t& Next, std::uint32_t& Top) {
    TKrnQuery& q = xWQuery;
    try {
      if (DoSetPool) {
        if (q.Active()) q.Transaction().Commit();
        q.Transaction().Start();
        step = 2;
        Exec_Query(q, GenIdSql(0), false, false);
        Next = AsEventId(q.Field(0).AsInt64()) + kEventIdGap;
        step = 3;
        Exec_Query(q, GenIdSql(kEventIdBlock), false, false);
        Top = AsEventId(q.Field(0).AsInt64());
        step = 4;
        EventIdPoolActive.store(true);
        q.Close();
        if (q.Active()) q.Transaction().Commit();
        step = 5;
        done = Top != 0;
      } else {
        if (!q.Active()) q.Transaction().Start();
        step = 101;
        Exec_Query(q, GenIdSql(0), false, false);
        const std::uint32_t current = AsEventId(q.Field(0).AsInt64());
        q.Close();
        LogReleaseStart(current, Next, Top);
        const std::uint32_t value = LastUsedEventId(Next, Top, current) + kEventIdGap;
        step = 102;
        if (!Exec_SQL(q, SetGenSql(value), true)) throw std::runtime_error(SetGenSql(value));
        q.Transaction().Commit();
        step = 103;
        LogReleaseEnd(value, current, Next, Top);
        EventIdPoolActive.store(false);
        if (q.Active()) q.Transaction().Commit();
        step = 104;
        Next = 0;
        Top = 0;
        done = true;
      }
    } catch (const std::exception& E) {
      KrnLogError(Format("Трэд(" + thrname + ") xUpdateEventsGen2[st#%d]: ", step), E.what());
      q.Close();
      if (q.Active()) RollbackTransaction(q);
      done = false;
    }
  });
  return done;
}

bool TDM_44::xUpdateEventsGen(bool DoSetPool) {
  bool done = false;
  ChangeLocalEventIdBlock([&](std::uint32_t& Next, std::uint32_t& Top) {
    TKrnQuery& q = xWQuery;
    if (!StartTransaction(q)) return;
    try {
      if (DoSetPool) {
        Exec_Query(q, GenIdSql(0), false, false);
        Next = AsEventId(q.Field(0).AsInt64()) + kEventIdGap;
        Exec_Query(q, GenIdSql(kEventIdBlock), false, false);
        Top = AsEventId(q.Field(0).AsInt64());
        EventIdPoolActive.store(true);
        done = Top != 0;
      } else {
        Exec_Query(q, GenIdSql(0), false, false);
        const std::uint32_t current = AsEventId(q.Field(0).AsInt64());
        q.Close();
        const std::uint32_t value = LastUsedEventId(Next, Top, current) + kEventIdGap;
        if (!Exec_SQL(q, SetGenSql(value), true)) throw std::runtime_error(SetGenSql(value));
        LogReleaseEnd(value, current, Next, Top);
        EventIdPoolActive.store(false);
        Next = 0;
        Top = 0;
        done = true;
      }
    } catch (const std::exception& E) {
      KrnLogError(ThreadPlace("xUpdateEventsGen"), E.what());
      done = false;
    }
    q.Close();
    if (!CommitTransaction(q)) done = false;
  });
  return done;
}

bool TDM_44::xVerifyEventsGen(std::uint32_t CurMaxEventIdValue) {
  TKrnQuery& q = xWQuery;
  if (!StartTransaction(q)) return false;
  bool moved = false;
  try {
    if (CurMaxEventIdValue == 0) {
      Exec_Query(q, "SELECT max(bin_and(Id,0x00000000FFFFFFFF)) FROM Events", false, false);
      CurMaxEventIdValue = q.Eof() || q.Field(0).IsNull() ? 0 : AsEventId(q.Field(0).AsInt64());
      q.Close();
    }
    Exec_Query(q, GenIdSql(0), false, false);
    const std::uint32_t current = AsEventId(q.Field(0).AsInt64());
    q.Close();
    // A generator at 0 is never moved.
    if (current != 0 && current < CurMaxEventIdValue) {
      const std::uint32_t value = CurMaxEventIdValue + kEventIdGap;
      moved = Exec_SQL(q, SetGenSql(value), true) && CommitTransaction(q);
      if (!moved) {
        CommitTransaction(q);
        return false;
      }
      KrnLogInfo(Format("Выполнена коррекция значения генератора ленты: текущее=%u, предыдущее=%u", value,
                        current));
      return moved;
    }
    KrnLogInfo(Format("Не требуется коррекция генератора ленты событий: текущее=%u, макс.из таблицы(файла)=%u",
                      current, CurMaxEventIdValue));
  } catch (const std::exception& E) {
    q.Close();
    CommitTransaction(q);
    throw;
  }
  q.Close();
  CommitTransaction(q);
  return moved;
}

}  // namespace qardoa::krn

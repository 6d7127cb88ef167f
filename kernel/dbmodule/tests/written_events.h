// Tests of the event writers' callers: a module without a connection takes its event ids
// from a local block, and the events it wrote are read back from the event tape.
#pragma once

#include <algorithm>
#include <map>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/types/message_codes.h"

namespace qardoa::krn::testing {

inline std::uint32_t& LastTakenTapeEventId() {
  static std::uint32_t id = 0;
  return id;
}

// A fresh tape, and ids from a reserved local block.
inline void UseLocalEventIds() {
  InitLocalEventsTable();
  SetLocalEventIdBlock(1, 0x7FFFFFFF);
  EventIdPoolActive.store(true);
  LastTakenTapeEventId() = 0;
}

inline void DropLocalEventIds() {
  EventIdPoolActive.store(false);
  SetLocalEventIdBlock(0, 0);
  FreeLocalEventsTable();
}

// The events put on the tape since the last take, oldest first, in the shape of a pending
// call "xLogEvent": object, user, code, message id, class, card, key holder; the text.
inline std::vector<TPendingCall> TakeTapeEvents() {
  std::vector<TPendingCall> events;
  TkrnLocalEventsTable* tape = LocalEventsTable();
  if (tape == nullptr) return events;
  TEventSelection found;
  tape->GetEventRangeByIds(LastTakenTapeEventId() + 1, 0xFFFFFFFF, found);
  for (const TEventRec& er : found) {
    events.push_back({"xLogEvent",
                      {er.obj_id, er.user_id, er.code, er.msg_id, static_cast<std::uint32_t>(er.ev_class),
                       er.cardid, er.XO_id},
                      GetEventRecAddInfo(er)});
    if (er.id > LastTakenTapeEventId()) LastTakenTapeEventId() = er.id;
  }
  return events;
}

// The state writes queued since the last take, in the shape of a pending call
// "xUpdateDeviceState" (object, state, extended state, hardware state; -1 for a column not
// written), or "xUpdateDeviceStateWithPmCode" with the code after them. Every other queued
// statement is queued again, in its order, for the test to take.
inline std::vector<TPendingCall> TakeStateWrites() {
  static constexpr std::string_view kHead = "update objects_states set ";
  static constexpr std::string_view kWhere = " where id=";
  std::vector<TPendingCall> writes;
  std::vector<TQueuedKrnQuery> others;
  for (TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
    const std::size_t where = q.Sql.rfind(kWhere);
    if (q.Sql.rfind(kHead, 0) != 0 || where == std::string::npos) {
      others.push_back(std::move(q));
      continue;
    }
    const std::string list = q.Sql.substr(kHead.size(), where - kHead.size());
    const auto column = [&](std::string_view Name) -> std::int64_t {
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, end - at);
        if (item.rfind(std::string(Name) + "=", 0) == 0) return std::stoll(item.substr(Name.size() + 1));
        at = end + 1;
      }
      return -1;
    };
    TPendingCall call{"xUpdateDeviceState",
                      {std::stoll(q.Sql.substr(where + kWhere.size())), column("STATE"), column("STATE_EX"),
                       column("STATE_HW")},
                      {}};
    if (list.find("LASTPMCODE=") != std::string::npos) {
      call.Name = "xUpdateDeviceStateWithPmCode";
      call.Args.push_back(column("LASTPMCODE"));
    }
    writes.push_back(std::move(call));
  }
  for (TQueuedKrnQuery& q : others) KrnQueueQuery(std::move(q.Sql), std::move(q.Values));
  return writes;
}

// Every event code from -1000 to 9999 sounds for one operator's program, so the entry
// waiting for that program tells the last event a sound was asked for.
inline constexpr std::int32_t kSoundTestOperator = 77;
inline constexpr std::int32_t kSoundTestProgram = 4;

inline void LinkAllEventSounds(TkrnObjCh& Cache) {
  for (std::int32_t code = -1000; code < 10000; ++code)
    Cache.LinksSound_AddLinkInfo(TLinksSoundsByProfileTableRec{code, kSoundTestOperator, kSoundTestProgram});
}

// The sound waiting for that program, as the call that asked for it (event code, card).
inline std::vector<TPendingCall> TakeSoundRequests() {
  std::vector<TPendingCall> asked;
  TkrnObjCh* cache = kc.load();
  T2IA pairs;
  if (cache == nullptr || cache->SpisokSndEvent_GetInfoRec(kSoundTestOperator, kSoundTestProgram, pairs) <= 0)
    return asked;
  for (const T2IntRec& p : pairs) asked.push_back({"GetLinksSound_GetAllProfileByEvent", {p.I0, p.I1}, {}});
  return asked;
}

// The card state machine's calls since the last take, read from the entry lines of its
// "ExtMHl" log (written while DevTraceOn is set), in the shape of a pending call
// "xExamineCustStatus3" with the message code; a code shares its text with no lower one.
inline std::vector<TPendingCall> TakeExaminedCards() {
  static std::size_t taken = 0;
  static const std::map<std::string, std::int32_t> codes = [] {
    std::map<std::string, std::int32_t> byText;
    for (std::int32_t code = 0; code < 400; ++code) byText.emplace(KrnMsgCodeToStr(code), code);
    return byText;
  }();
  std::vector<TPendingCall> calls;
  const std::string log = test::ReadFile(GetDatedLogFileName("ExtMHl", "log", -1));
  if (log.size() < taken) taken = 0;
  static constexpr std::string_view kEntry = "------->xExamineCustStatus3(PMCode=";
  for (std::size_t at = log.find(kEntry, taken); at != std::string::npos; at = log.find(kEntry, at + 1)) {
    const std::size_t from = at + kEntry.size();
    const std::size_t end = log.find(")\r\n", from);
    const auto code = codes.find(log.substr(from, end - from));
    calls.push_back({"xExamineCustStatus3", {code == codes.end() ? -1 : code->second}, {}});
  }
  taken = log.size();
  return calls;
}

// The pending calls noted since the last take, then the events, the state writes, the
// last sound asked for and the card state machine's calls meanwhile.
inline std::vector<TPendingCall> TakeCallsAndEvents() {
  std::vector<TPendingCall> calls = TakePendingCalls();
  for (TPendingCall& event : TakeTapeEvents()) calls.push_back(std::move(event));
  for (TPendingCall& write : TakeStateWrites()) calls.push_back(std::move(write));
  for (TPendingCall& sound : TakeSoundRequests()) calls.push_back(std::move(sound));
  for (TPendingCall& examined : TakeExaminedCards()) calls.push_back(std::move(examined));
  return calls;
}

}  // namespace qardoa::krn::testing

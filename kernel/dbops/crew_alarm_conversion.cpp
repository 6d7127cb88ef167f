#include "kernel/dbops/crew_alarm_conversion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "framework/base/format.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/reaction_action_recording.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kConvCrewCalled = 780;
constexpr std::int32_t kConvCrewArrived = 783;
constexpr std::int32_t kConvCrewAccepted = 921;
constexpr std::int32_t kConvAlarmEvent = 771;
constexpr TDateTime kConvOneMs = 1.0 / 86'400'000.0;
constexpr TDateTime kConvWindow = 3000 * kConvOneMs;

// One row of the older store with its crew's label.
struct TConvCrewCall {
  std::int32_t Card = 0;
  TDateTime CallDt = 0;
  std::int32_t Crew = 0;
  bool Omitted = false;
  bool Arrived = false;
  std::string Label;
};

// The first Count characters of a UTF-8 text.
std::string ConvFirstChars(const std::string& Text, std::size_t Count) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < Text.size() && chars < Count; ++chars) {
    ++at;
    while (at < Text.size() && (static_cast<unsigned char>(Text[at]) & 0xC0) == 0x80) ++at;
  }
  return Text.substr(0, at);
}

bool ConvLessByCustAndTime(const TRecGzEvent& A, const TRecGzEvent& B) {
  return CompareConvEventByCustAndTime(A, B) < 0;
}

// The info names the crew: its label alone or followed by " (".
bool ConvInfoNamesCrew(const std::string& Info, const std::string& Label) {
  return Info == Label || Info.starts_with(Label + " (");
}

// The crew-call event of a call in the sorted list: the last 780 of the crew within 3 s
// of the call, else the card's first entry; -1 when the card has none.
std::int32_t ConvFindCallEvent(const TConvEventList& List, const TConvCrewCall& Call) {
  TRecGzEvent key;
  key.idCust = Call.Card;
  const auto first = std::lower_bound(List.begin(), List.end(), key, [](const TRecGzEvent& A, const TRecGzEvent& B) {
    return CompareConvEventByCust(A, B) < 0;
  });
  if (first == List.end() || first->idCust != Call.Card) return -1;
  std::int32_t candidate = static_cast<std::int32_t>(first - List.begin());
  for (auto it = first; it != List.end() && it->idCust == Call.Card && it->dt <= Call.CallDt + kConvWindow; ++it) {
    if (it->code == kConvCrewCalled && it->dt >= Call.CallDt - kConvWindow && ConvInfoNamesCrew(it->info, Call.Label))
      candidate = static_cast<std::int32_t>(it - List.begin());
  }
  return candidate;
}

std::vector<TConvCrewCall> ConvReadCrewCalls(TDM_44& DM) {
  std::vector<TConvCrewCall> calls;
  DM.Exec_Query(DM.X1,
                "select GZALARMS.*, LABELS.label from GZALARMS join LABELS on LABELS.id = GZALARMS.GZ_ID and "
                "LABELS.NCNTYPE = 280 order by GZ_CALLDT",
                true, true);
  for (; !DM.X1.Eof(); DM.X1.Next()) {
    TConvCrewCall c;
    c.Card = FeedInt(DM.X1, "GZ_ALARM");
    c.CallDt = FeedDateTime(DM.X1, "GZ_CALLDT");
    c.Crew = FeedInt(DM.X1, "GZ_ID");
    c.Omitted = FeedInt(DM.X1, "GZ_OMMIT") == 1;
    c.Arrived = FeedInt(DM.X1, "GZ_ARRAIVE") == 1;
    c.Label = FeedStr(DM.X1, "LABEL");
    calls.push_back(std::move(c));
  }
  DM.X1.Close();
  return calls;
}

// First pass: each card's events once, from the day of its earliest call to now.
void ConvReadEvents(TDM_44& DM, const std::vector<TConvCrewCall>& Calls, TConvEventList& List) {
  std::set<std::int32_t> read;
  const std::string to = FloatToKrnStr(KrnNow());
  for (const TConvCrewCall& call : Calls) {
    if (!read.insert(call.Card).second) continue;
    DM.Exec_Query(DM.xROQuery,
                  Format("select distinct ID_EVENT, DATE_TIME, OBJID, ID_CUST, EVENT_CODE, ADD_INFO from "
                         "GET_DATA_ALARMS_GZ_CONV('%s', '%s', %d) order by ID_CUST, DATE_TIME, ID_EVENT",
                         FloatToKrnStr(std::floor(call.CallDt)), to, call.Card),
                  true, false);
    for (; !DM.xROQuery.Eof(); DM.xROQuery.Next()) {
      const TKrnQuery& q = DM.xROQuery;
      AddConvEvent(List, static_cast<std::uint32_t>(FeedInt64(q, "ID_EVENT")), FeedInt(q, "ID_CUST"),
                   FeedInt(q, "OBJID"), FeedInt(q, "EVENT_CODE"), FeedStr(q, "ADD_INFO"),
                   FeedDateTime(q, "DATE_TIME"));
    }
    DM.xROQuery.Close();
  }
}

// A card without any event: a 771 event, then the synthetic call (and acceptance and
// arrival as flagged), 1 ms apart. The index of the call entry. The alarm keeps the call's
// time; its later entries are not moved onto it.
std::int32_t ConvSynthesizeCall(TDM_44& DM, TConvEventList& List, const TConvCrewCall& Call,
                                const std::string& CrewName) {
  TkrnObjCh* objects = kc.load();
  const PKrnConfigTreeNodeRec2 node = objects ? objects->Get_ObjectByCustId(Call.Card, DM.thrname) : nullptr;
  const std::int32_t obj = node ? node->id : -1;
  const std::uint32_t eventId =
      DM.xLogEvent(obj, KrnAppObjId.load(), kConvAlarmEvent, -1, 0, Call.Card, -1, CrewName, "xImportAlarmGZ");
  const std::int32_t index = AddConvEvent(List, eventId, Call.Card, obj, kConvCrewCalled, "", Call.CallDt);
  TDateTime at = Call.CallDt;
  if (Call.Omitted) {
    at += kConvOneMs;
    AddConvEvent(List, eventId, Call.Card, obj, kConvCrewAccepted, "", at);
  }
  if (Call.Arrived) {
    at += kConvOneMs;
    AddConvEvent(List, eventId, Call.Card, obj, kConvCrewArrived, "", at);
  }
  WriteToNamedLog("ConvAlarmGZ",
                  Format("По тревоге по карточке \"%s\", ГЗ \"%s\", время вызова \"%s\" в БД не найдено событие "
                         "\"Вызов ГЗ\", за время событий взято время вызова ГЗ. Возможно не все события по тревоге "
                         "будут сконвертированы. (idCust = %d, idGZ = %d).",
                         objects ? objects->Get_CustNumByCustId(Call.Card) : std::string(), CrewName,
                         DateTimeToStr(Call.CallDt), Call.Card, Call.Crew),
                  true, 0);
  return index;
}

}  // namespace

int CompareConvEventByCust(const TRecGzEvent& A, const TRecGzEvent& B) {
  return A.idCust < B.idCust ? -1 : (A.idCust > B.idCust ? 1 : 0);
}

int CompareConvEventByCustAndTime(const TRecGzEvent& A, const TRecGzEvent& B) {
  if (const int byCust = CompareConvEventByCust(A, B); byCust != 0) return byCust;
  return A.dt < B.dt ? -1 : (A.dt > B.dt ? 1 : 0);
}

std::int32_t AddConvEvent(TConvEventList& List, std::uint32_t EventId, std::int32_t CustId, std::int32_t ObjId,
                          std::int32_t Code, const std::string& Info, TDateTime Dt) {
  TRecGzEvent e;
  e.id = EventId;
  e.idCust = CustId;
  e.IdObj = ObjId;
  e.dt = Dt;
  e.code = Code;
  e.info = ConvFirstChars(Info, 64);
  List.push_back(std::move(e));
  return static_cast<std::int32_t>(List.size()) - 1;
}

bool IsReactAlarmLoaded(const std::vector<std::pair<std::int64_t, std::int64_t>>& List, std::int64_t ClientId,
                        std::int64_t AlarmId) {
  for (const auto& [client, alarm] : List) {
    if (client == ClientId && alarm == AlarmId) return true;
    if (client > ClientId) return false;
  }
  return false;
}

bool ReactStubOk(std::uint32_t&, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, std::int32_t,
                 const std::string&, std::uint32_t&, bool, std::uint32_t) {
  return true;
}

void xImportAlarmGZ(TDM_44& DM) {
  TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
  if (cache == nullptr) return;
  if (!DM.StartTransaction(DM.X1)) return;
  try {
    DM.Exec_Query(DM.X1, Format("select count(VERSION_NUM) from UPDATE_FLAGS where VERSION_NUM=%d", kConvAlarmGZMarker),
                  true, false);
    const std::int64_t marked = DM.X1.Eof() ? 0 : DM.X1.Field(0).AsInt64();
    DM.X1.Close();
    if (marked == 0) {
      std::vector<TConvCrewCall> calls = ConvReadCrewCalls(DM);
      std::int32_t converted = 0;
      std::int32_t missing = 0;
      if (!calls.empty() && DM.StartTransaction(DM.xROQuery)) {
        KrnLogInfo("Начало конвертация тревог ГЗ.");
        TConvEventList list;
        try {
          ConvReadEvents(DM, calls, list);
        } catch (...) {
          DM.CommitTransaction(DM.xROQuery);
          throw;
        }
        DM.CommitTransaction(DM.xROQuery);
        std::stable_sort(list.begin(), list.end(), ConvLessByCustAndTime);

        const TReactDbRoutines r = ReactDbRoutines(DM);
        const TAlarmreactDBFunc_Archive noArchive = [](std::int32_t&, std::uint32_t, std::int32_t) { return false; };
        const TAlarmreactEventFunc stub = ReactStubOk;
        const TAlarmreactInfAlarmFunc infoOk = [](bool, std::uint32_t, TDateTime&, std::int32_t&, std::int32_t) {
          return true;
        };
        TKrnCacheReactexec* execs = KrnCacheReactexec();
        for (const TConvCrewCall& call : calls) {
          std::int32_t e = ConvFindCallEvent(list, call);
          const bool synthesized = e < 0;
          if (synthesized) {
            e = ConvSynthesizeCall(DM, list, call, execs ? execs->GetName(call.Crew) : std::string());
            ++missing;
          }
          const TRecGzEvent alarm = list[static_cast<std::size_t>(e)];
          const std::int32_t offset = ReactTimeOffsetMinutes();
          // The cache's change lists are dropped: no client hears of the conversion.
          TArrProgActionReact changes;
          TArrAlarmreactUpd infos;
          const TDateTime callUtc = KrnLocalToUTC(call.CallDt);
          if (cache->Add(changes, infos, r.AddAlarm, r.AddAction, noArchive, stub, infoOk, r.SetActionEventId,
                         callUtc, offset, alarm.id, 0, call.Card, call.Crew, -1, alarm.IdObj, callUtc))
            ++converted;
          for (std::size_t i = static_cast<std::size_t>(e) + 1;
               i < list.size() && list[i].idCust == call.Card && list[i].code != kConvCrewCalled; ++i) {
            const TRecGzEvent& act = list[i];
            cache->SetAction(changes, infos, r.AddAction, noArchive, stub, KrnLocalToUTC(act.dt), r.SetActionEventId,
                             alarm.id, 0, call.Crew, static_cast<TAlarmreactExecAction>(act.code), nullptr, -1,
                             act.code == kConvCrewArrived ? std::string() : act.info, offset, 0);
          }
          if (synthesized) std::stable_sort(list.begin(), list.end(), ConvLessByCustAndTime);
        }
      }
      DM.Exec_SQL(DM.X1,
                  Format("insert into UPDATE_FLAGS (VERSION_NUM, UPDATEFLAG) values (%d, %d)", kConvAlarmGZMarker,
                         converted),
                  false);
      KrnLogInfo(Format("Конвертация тревог ГЗ завершена. Сконвертировано тревог = %d.%s", converted,
                        missing > 0 ? " Подробности смотрите в ConvAlarmGZ.log." : ""));
    }
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xImportAlarmGZ)", E.what());
  }
  DM.CommitTransaction(DM.X1);
}

}  // namespace qardoa::krn

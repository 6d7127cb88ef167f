#include "kernel/feeds/event_feed_sends.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/base/date_time.h"
#include "framework/text/conversions.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {

namespace {

// Passes of one link at least this far apart (the timer request only).
constexpr std::int64_t kFeedSpacingMs = 1000;
// Below this many tape events of a card the armed-time question loads the card's events.
constexpr std::int32_t kArmedTapeMinimum = 10;

bool FeedStopsOffline(const TDM_44& DM, const TFeedEnvironment& Env) {
  return DM.offline.load() && !Env.WorkWhileDefrag();
}

// The gates the two database forms share.
bool DatabaseFeedMayRun(const TDM_44& DM, const TFeedEnvironment& Env) {
  if (!DM.fEventsEnable || DM.FUpdating || DM.fLastEventId == 0) return false;
  if (MsSince(DM.LastEventSend, Env.Now()) < kFeedSpacingMs) return false;
  return Env.DBAccessAllowed();
}

// The start id of the database forms: the last sent id, or the viewing depth below the
// generator when the link lags further behind.
std::int64_t DatabaseFeedStart(const TDM_44& DM, std::int64_t Gen) {
  return std::max<std::int64_t>(DM.fLastEventId, Gen - static_cast<std::int64_t>(DM.fEventsViewCount));
}

std::string EventsFromSql(std::int64_t Start) {
  return "select * from Get_Events(" + std::to_string(Start) + ",-1,-1,-1,'') order by id";
}

TEventFullInfoRecord FullRecordFromRow(const TKrnQuery& Q) {
  TEventFullInfoRecord rec{};
  rec.id = static_cast<std::uint32_t>(FeedInt64(Q, "ID"));
  rec.ID_CUST = FeedInt(Q, "ID_CUST");
  rec.CUSTNUM = FeedInt(Q, "CUSTNUM");
  rec.Date_Time = FeedDateTime(Q, "DATE_TIME");
  rec.EV_CLASS = FeedInt(Q, "EV_CLASS");
  rec.CODE = FeedInt(Q, "CODE");
  rec.SetCODE_NAME(FeedStr(Q, "CODE_NAME"));
  rec.OBJ_ID = FeedInt(Q, "OBJ_ID");
  rec.SetOBJ_NAME(FeedStr(Q, "OBJ_NAME"));
  rec.USER_ID = FeedInt(Q, "USER_ID");
  rec.SetUSER_NAME(FeedStr(Q, "USER_NAME"));
  rec.MSG_ID = FeedInt(Q, "MSG_ID");
  rec.SetADD_INFO(FeedStr(Q, "ADD_INFO"));
  rec.ID_XO = FeedInt(Q, "ID_XO");
  rec.SetXO_NAME(FeedStr(Q, "XO_NAME"));
  rec.SetADD_INFO2(FeedStr(Q, "ADD_INFO2"));
  rec.SetEv_Name(FeedStr(Q, "EV_NAME"));
  return rec;
}

std::string XmlEventFromRow(const TKrnQuery& Q) {
  const std::int32_t custId = FeedInt(Q, "ID_CUST");
  std::string x = "<event2>";
  x += "<EventId>" + std::to_string(static_cast<std::uint32_t>(FeedInt64(Q, "ID"))) + "</EventId>";
  x += "<dt>" + FormatDT("dd/mm/yy hh:nn:ss", FeedDateTime(Q, "DATE_TIME")) + "</dt>";
  x += "<src>" + XMLEscapeAngles(FeedStr(Q, "OBJ_NAME")) + "</src>";
  x += "<user>" + XMLEscapeAngles(FeedStr(Q, "USER_NAME")) + "</user>";
  x += "<evcode>" + std::to_string(FeedInt(Q, "CODE")) + "</evcode>";
  x += "<evname>" + XMLEscapeAngles(FeedStr(Q, "EV_NAME")) + "</evname>";
  x += "<evclass>" + std::to_string(FeedInt(Q, "EV_CLASS")) + "</evclass>";
  x += custId < 0 ? std::string("<custnum></custnum>")
                  : "<custnum>" + std::to_string(FeedInt(Q, "CUSTNUM")) + "</custnum>";
  x += "<xoid>" + std::to_string(FeedInt(Q, "ID_XO")) + "</xoid>";
  x += "<xo>" + XMLEscapeAngles(FeedStr(Q, "XO_NAME")) + "</xo>";
  x += "<addinfo>" + XMLEscapeAngles(FeedStr(Q, "ADD_INFO")) + "</addinfo>";
  x += "<addinfo2>" + XMLEscapeAngles(FeedStr(Q, "ADD_INFO2")) + "</addinfo2>";
  x += "<obj_id>" + std::to_string(FeedInt(Q, "OBJ_ID")) + "</obj_id>";
  x += "<Id_Cust>" + std::to_string(custId) + "</Id_Cust>";
  x += "</event2>";
  return x;
}

}  // namespace

bool xSendAllAnotherEvent32(TDM_44& DM, std::uint64_t Link, std::int32_t progType,
                            std::int32_t cntEvent, bool checkLastEventSend) {
  const auto env = FeedEnvironment();
  if (env->OnEventFeedCall) env->OnEventFeedCall({Link, progType, cntEvent, checkLastEventSend});
  if (!DM.fEventsEnable || DM.FUpdating) return false;
  if (DM.fLastEventId == 0 && cntEvent < 0) return false;
  if (DM.US_Op_id <= 0 || progType <= 0) return false;
  if (checkLastEventSend && MsSince(DM.LastEventSend, env->Now()) < kFeedSpacingMs) return false;
  if (!env->DBAccessAllowed()) return false;
  DM.FUpdating = true;
  std::int64_t memReq = -1;
  try {
    TkrnLocalEventsTable* tape = LocalEventsTable();
    if (tape != nullptr && DM.fLastEventId < MaxEventId.load()) {
      const std::uint32_t before = DM.fLastEventId;
      std::uint32_t lastSeen = DM.fLastEventId;
      TEventSelection events;
      tape->GetLatestEvents(DM.fLastEventId, events, DM.US_Op_id, progType, cntEvent, lastSeen);
      if (FeedStopsOffline(DM, *env)) {
        DM.FUpdating = false;
        return false;
      }
      if (!events.empty()) {
        memReq = static_cast<std::int64_t>(events.size() * kEventFullRecSize);
        if (DM.fTMS.size() < static_cast<std::size_t>(memReq)) DM.fTMS.resize(static_cast<std::size_t>(memReq));
      }
      std::size_t written = 0;
      TEventFullInfoRecord rec;
      for (const TEventRec& ER : events) {
        if (FeedStopsOffline(DM, *env)) {
          DM.FUpdating = false;
          return false;
        }
        std::memset(static_cast<void*>(&rec), 0, sizeof rec);
        if (env->FillEventRec(DM, ER, rec, "xSendAllHistory32")) {
          std::memcpy(DM.fTMS.data() + written, &rec, sizeof rec);
          written += sizeof rec;
        }
        const std::uint32_t id = ER.id;
        DM.fLastEventId = std::max(DM.fLastEventId, id);
      }
      DM.fLastEventId = std::max(DM.fLastEventId, lastSeen);
      if (written > 0 && env->Sender.Exists()) {
        const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(DM.fTMS.data()), written);
        // A batch the sender refuses is offered again on the next pass.
        if (!env->Sender.PushMSData(data, crrEvents21, Link, "")) DM.fLastEventId = before;
      }
    }
    DM.LastEventSend = env->Now();
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAnotherEvent32") + "{MemReq=" + std::to_string(memReq) + "} Ошибка:",
                E.what());
  }
  DM.FUpdating = false;
  return false;
}

bool xSendAllAnotherEvent22(TDM_44& DM, std::uint64_t Link) {
  const auto env = FeedEnvironment();
  if (!DatabaseFeedMayRun(DM, *env)) return false;
  DM.FUpdating = true;
  try {
    const std::int64_t gen = DM.xGetIntValueTemplateFunc("SELECT GEN_ID(EVENTS_GEN, 0) FROM RDB$DATABASE",
                                                         "TDM_44.xSendAllAnotherEvent2",
                                                         "TDM_44.xSendAllAnotherEvent2");
    if (gen != 0 && gen != static_cast<std::int64_t>(DM.fLastEventId) && !DM.offline.load() &&
        DM.StartTransaction(DM.xROQuery)) {
      std::string stream;
      DM.Exec_Query(DM.xROQuery, EventsFromSql(DatabaseFeedStart(DM, gen)), true, false);
      while (!DM.xROQuery.Eof() && !DM.offline.load()) {
        const TEventFullInfoRecord rec = FullRecordFromRow(DM.xROQuery);
        DM.fLastEventId = rec.id;
        AppendRecordBytes(stream, rec);
        DM.xROQuery.Next();
      }
      DM.CommitTransaction(DM.xROQuery);
      if (!stream.empty() && env->Sender.Exists()) {
        env->Sender.PushMSData({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()},
                               crrSendHistory2, Link, "<EventTape2End/>");
      }
      DM.LastEventSend = env->Now();
    }
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAnotherEvent22"), E.what());
  }
  DM.FUpdating = false;
  DM.CommitTransaction(DM.xROQuery);
  return false;
}

bool xSendAllAnotherEvent3(TDM_44& DM, std::uint64_t Link) {
  const auto env = FeedEnvironment();
  if (!DatabaseFeedMayRun(DM, *env)) return false;
  DM.FUpdating = true;
  try {
    const std::int64_t gen = DM.xGetIntValueTemplateFunc("SELECT GEN_ID(EVENTS_GEN, 0) FROM RDB$DATABASE",
                                                         "TDM_44.xSendAllAnotherEvent3",
                                                         "TDM_44.xSendAllAnotherEvent3");
    if (gen != 0 && !DM.offline.load() && DM.StartTransaction(DM.xROQuery)) {
      std::string xml = "<event>";
      DM.Exec_Query(DM.xROQuery, EventsFromSql(DatabaseFeedStart(DM, gen)), true, false);
      while (!DM.xROQuery.Eof() && !DM.offline.load()) {
        DM.fLastEventId = static_cast<std::uint32_t>(FeedInt64(DM.xROQuery, "ID"));
        xml += XmlEventFromRow(DM.xROQuery);
        DM.xROQuery.Next();
      }
      xml += "</event>";
      if (xml.size() > 20 && env->Sender.Exists()) {
        std::string bytes;
        TryStrToCodepage(xml, bytes, false);
        env->Sender.PushMSData({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, crrEvents,
                               Link, "<EVENTSEND/>");
      }
      DM.CommitTransaction(DM.xROQuery);
      DM.LastEventSend = env->Now();
    }
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllAnotherEvent3"), E.what());
  }
  DM.FUpdating = false;
  DM.CommitTransaction(DM.xROQuery);
  return false;
}

bool xIsArmedNotLessThan(TDM_44& DM, std::int32_t custId, std::int32_t Duration) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  if (tape == nullptr) return false;
  try {
    const std::int32_t n = tape->GetCacheCustEventCount(custId);
    std::int32_t added = 0;
    if (n < kArmedTapeMinimum && DM.StartTransaction(DM.xROQuery)) {
      DM.Exec_Query(DM.xROQuery,
                    "select * from (select bin_and(ID,0x00000000FFFFFFFF) as ID,date_time,ev_class,code,obj_id,"
                    "user_id,msg_id,cardid,XO_id,ADD_INFO from events where cardid=" +
                        std::to_string(custId) + ") order by id",
                    true, false);
      while (!DM.xROQuery.Eof()) {
        if (tape->AddEvent(EventRecFromRow(DM.xROQuery)) == 1) ++added;
        DM.xROQuery.Next();
      }
      DM.CommitTransaction(DM.xROQuery);
    }
    return n + added > 0 && tape->IsArmedNotLessThan(custId, Duration);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xIsArmedNotLessThan"), E.what());
    DM.CommitTransaction(DM.xROQuery);
    return false;
  }
}

}  // namespace qardoa::krn

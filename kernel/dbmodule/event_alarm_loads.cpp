// Start-up loads of the event tape, the open operator requests and alarms, the equipment
// types and the running info-timer actions, and the periodic read of the events other
// kernels wrote into the same database.
#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/alarms/request_table.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kLatestEventsSpan = 2000;
constexpr std::int32_t kTestModeTimerCode = 32;
// Ids per "in (...)" list of the clean-up deletes.
constexpr std::size_t kDeleteIdsPerStatement = 1500;

const char* const kStartupLoadNoTransaction = "  Не смогли стартовать транзакцию. Выход. Кэш не заполнен.";

// Commits the read-only query when the load leaves, by any way.
struct TLoadCommit {
  TDM_44& Dm;
  ~TLoadCommit() { Dm.CommitTransaction(Dm.xROQuery); }
};

std::string JoinIds(const std::vector<std::int32_t>& Ids, std::size_t First, std::size_t Last) {
  std::string out;
  for (std::size_t i = First; i < Last; ++i) {
    if (i > First) out += ", ";
    out += std::to_string(Ids[i]);
  }
  return out;
}

// Runs Statement(list) for each chunk of Ids on xSTAQuery, in a transaction of its own.
bool DeleteIdsInChunks(TDM_44& Dm, const std::vector<std::int32_t>& Ids,
                       const std::function<std::string(const std::string&)>& Statement) {
  if (!Dm.StartTransaction(Dm.xSTAQuery)) return false;
  for (std::size_t at = 0; at < Ids.size(); at += kDeleteIdsPerStatement) {
    const std::size_t last = std::min(Ids.size(), at + kDeleteIdsPerStatement);
    Dm.Exec_SQL(Dm.xSTAQuery, Statement(JoinIds(Ids, at, last)), true);
  }
  Dm.CommitTransaction(Dm.xSTAQuery);
  return true;
}

std::int32_t LoadInt(const TKrnQuery& Q, const char* Name) {
  return static_cast<std::int32_t>(Q.FieldByName(Name).AsInt64());
}

}  // namespace

bool TDM_44::xKrnGetSomeLatestEvents(const std::string&) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  if (tape == nullptr || !StartTransaction(xROQuery)) return false;
  TLoadCommit commit{*this};
  Exec_Query(xROQuery, "SELECT GEN_ID(EVENTS_GEN, 0) FROM RDB$DATABASE", true, false);
  const auto generator = static_cast<std::uint32_t>(xROQuery.Field(0).AsInt64());
  std::uint32_t last = 0;
  const std::int32_t held = tape->GetLocEventsTapeParams(last);
  std::uint32_t start = generator < kLatestEventsSpan ? 0 : generator - kLatestEventsSpan;
  if (held > 0 && generator - last <= kLatestEventsSpan) start = last;
  std::int32_t added = 0;
  {
    const TEventTapeWriteBatch batch(*tape);
    Exec_Query(xROQuery,
               "select ID,DATE_TIME,EV_CLASS,CODE,OBJ_ID,USER_ID,MSG_ID,CARDID,XO_ID,ADD_INFO from events"
               " where ID>" + std::to_string(start) + " order by id",
               false, false);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (tape->events_AddEvent(batch, EventRecFromRow(xROQuery)) == 1) ++added;
    }
  }
  return added > 0;
}

bool TDM_44::xKrnGetForeignEventsWithGreaterId(std::uint32_t CurrentId,
                                               const std::string& PreviosFunction) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  if (tape == nullptr || !StartTransaction(xROQuery)) return false;
  TLoadCommit commit{*this};
  std::int32_t added = 0;
  try {
    Exec_Query(xROQuery,
               "select * from(select bin_and(ID,0x00000000FFFFFFFF) as ID,DATE_TIME,EV_CLASS,CODE,OBJ_ID,"
               "USER_ID,MSG_ID,CARDID,XO_ID,ADD_INFO from events) where (ID>" + std::to_string(CurrentId) +
                   ")and(MSG_ID<>" + std::to_string(InternalEventMsgId) + ") order by id",
               false, false);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (tape->AddEvent(EventRecFromRow(xROQuery)) == 1) ++added;
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xKrnGetForeignEventsWithGreaterId) Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  return added > 0;
}

bool TDM_44::xKrnFillInLocalRequestsTable(const std::string& PreviosFunction) {
  KrnLogInfo("Заполняем локальную таблицу запросов...");
  KrnLogInfo(std::to_string(sizeof(TOperReqsRec)) + " байт");
  TkrnLocalRequestTable* table = LocalRequestTable();
  if (table == nullptr || !StartTransaction(xROQuery)) return false;
  TLoadCommit commit{*this};
  std::int32_t count = 0;
  try {
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select * from OperReqs order by id", false, false);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем локальную таблицу запросов...");
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnQuery& q = xROQuery;
      TOperReqsRec r{};
      r.id = LoadInt(q, "ID");
      r.InitialId = r.id;
      r.ReqType = LoadInt(q, "REQTYPE");
      r.ObjId = LoadInt(q, "OBJID");
      r.CustId = LoadInt(q, "CUSTID");
      r.XO_id = LoadInt(q, "XO_ID");
      r.ReqEvCode = LoadInt(q, "REQEVCODE");
      r.PIN = q.FieldByName("PIN").AsInt64();
      r.ReqDate = q.FieldByName("REQDATE").AsDateTime();
      r.ReqClass = LoadInt(q, "REQCLASS");
      r.OperActionId = LoadInt(q, "OPERACTIONID");
      r.Tag1 = LoadInt(q, "TAG1");
      r.Tag2 = LoadInt(q, "TAG2");
      if (table->AddRequest(r) < 0) break;
      ++count;
    }
  } catch (const std::exception& E) {
    LogChainError("xKrnFillInLocalRequestsTable", E, PreviosFunction);
    return false;
  }
  KrnLogInfo("  Заполнили локальную таблицу запросов. Всего записей: " + std::to_string(count));
  return true;
}

bool TDM_44::xKrnFillInLocalAlarmsTable(const std::string& PreviosFunction) {
  KrnLogInfo("Заполняем локальную таблицу тревог и индексы по стаканам,объектам и карточкам...");
  KrnLogInfo(std::to_string(sizeof(TAlarmRec)) + " байт");
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  if (table == nullptr || !StartTransaction(xROQuery)) return false;
  std::int32_t count = 0;
  std::vector<std::int32_t> droppedCards, droppedIds;
  TkrnCustsCh* custs = kcusts.load();
  {
    TLoadCommit commit{*this};
    try {
      KrnLogInfo("  Выбираем записи из БД...");
      Exec_Query(xROQuery, "select * from alarms order by id", false, false);
      KrnLogInfo("  Записи из БД выбраны");
      KrnLogInfo("  Заполняем локальную таблицу тревог и индексы...");
      for (; !xROQuery.Eof(); xROQuery.Next()) {
        const TKrnQuery& q = xROQuery;
        TAlarmRec a{};
        a.id = static_cast<std::uint32_t>(q.FieldByName("ID").AsInt64());
        a.id_Glass = LoadInt(q, "ID_GLASS");
        a.ObjId = LoadInt(q, "OBJID");
        a.CustId = LoadInt(q, "CUSTID");
        a.AlarmDate = q.FieldByName("ALARMDATE").AsDateTime();
        a.AlarmFact = LoadInt(q, "ALARMFACT");
        a.AlarmStatus = LoadInt(q, "ALARMSTATUS");
        a.MsgId = LoadInt(q, "MSGID");
        a.OperActionId = static_cast<std::uint32_t>(q.FieldByName("OPERACTIONID").AsInt64());
        // Alarms of pots 2 and 10 of cards without a number range are dropped, but only
        // when this start's card load is complete: after a failed one the card cache
        // cannot tell a missing card from an unread one.
        if (a.CustId > 0 && (a.id_Glass == 2 || a.id_Glass == 10)) {
          const PKrnCustRec card = custs != nullptr ? custs->Get_CustById(a.CustId) : nullptr;
          if (card == nullptr || card->RangeId < 1) {
            if (fCustsLoaded) {
              droppedCards.push_back(a.CustId);
              droppedIds.push_back(static_cast<std::int32_t>(a.id));
              continue;
            }
            KrnLogError("TDM_44.xKrnFillInLocalAlarmsTable",
                        "Карточки не загружены полностью, тревога оставлена. Id = " +
                            std::to_string(a.id) + ", CustId = " + std::to_string(a.CustId));
          }
        }
        if (!table->AddAlarm(a)) break;
        ++count;
      }
    } catch (const std::exception& E) {
      LogChainError("xKrnFillInLocalAlarmsTable", E, PreviosFunction);
      return false;
    }
  }
  if (!droppedIds.empty()) {
    try {
      DeleteIdsInChunks(*this, droppedIds, [](const std::string& List) {
        return "delete from alarms where id in (" + List + ")";
      });
    } catch (const std::exception& E) {
      LogChainError("xKrnFillInLocalAlarmsTable", E, PreviosFunction);
    }
    KrnLogError("TDM_44.xKrnFillInLocalAlarmsTable (Удаление тревог):",
                "Удаляем тревоги по карточкам не привязаным к оборудованию. CustIds = [" +
                    JoinIds(droppedCards, 0, droppedCards.size()) + "].");
  }
  KrnLogInfo("  Заполнили локальную таблицу тревог и индексы. Всего записей: " + std::to_string(count));
  return true;
}

bool TDM_44::xKrnFillInOpsTypes(const std::string& PreviosFunction) {
  KrnLogInfo("OPS_TYPES");
  KrnLogInfo("  Создаем кэш наименований оборудования");
  krnOpsTypes.clear();
  KrnLogInfo("  " + std::to_string(sizeof(TKrnOpsTypeRec)) + " b");
  if (!StartTransaction(xROQuery)) {
    KrnLogInfo(kStartupLoadNoTransaction);
    return false;
  }
  TLoadCommit commit{*this};
  std::int32_t count = 0;
  try {
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery,
               " select a.subtype_ as subtype_, a.type_ as type_, a.title as title, a.comment as comment, "
               "case when b.zonenum is null then 0 else b.zonenum end as zonenum from DEV_TYPES_TEMPLATES a "
               "left outer join OPS_TYPE b on (a.type_ = b.type_) and (a.subtype_ = b.subtype_) order by "
               "a.subtype_, a.type_",
               false, false);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем кэш наименований оборудования...");
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      TKrnOpsTypeRec t{};
      t.SUBTYPE_ = LoadInt(xROQuery, "SUBTYPE_");
      t.TYPE_ = LoadInt(xROQuery, "TYPE_");
      t.SetTITLE(xROQuery.FieldByName("TITLE").AsString());
      t.SetCOMMENT(xROQuery.FieldByName("COMMENT").AsString());
      t.ZONECNT_ = static_cast<std::int16_t>(LoadInt(xROQuery, "ZONENUM"));
      krnOpsTypes.push_back(t);
      ++count;
    }
  } catch (const std::exception& E) {
    LogChainError("xKrnFillInOpsTypes", E, PreviosFunction);
    return false;
  }
  KrnLogInfo("  Кэш наименований оборудования заполнен. Количество добавленных записей в кэш: " +
             std::to_string(count));
  return true;
}

bool TDM_44::xKrnFillInInfoModesWork(const std::string& PreviosFunction) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || !StartTransaction(xROQuery)) {
    KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш InInfoModesWork не заполнен.");
    return false;
  }
  std::vector<std::int32_t> stale;
  bool done = false;
  try {
    Exec_Query(xROQuery, "select * from INFO_MODES_WORK where dtEnd > '30.12.1899 0:00:00'", false, false);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (LoadInt(xROQuery, "CODE") != kTestModeTimerCode) continue;
      const std::int32_t objId = LoadInt(xROQuery, "ID_OBJ");
      const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(objId, thrname);
      if (node != nullptr && KrnObjIsTestMode(node->isActive))
        cache->InfoTimerAction_UpdateRec(objId, kTestModeTimerCode,
                                         xROQuery.FieldByName("DTEND").AsDateTime());
      else
        stale.push_back(objId);
    }
    done = true;
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xKrnFillInInfoModesWork(PreviosFunction = " + PreviosFunction + "):", E.what());
  }
  CommitTransaction(xROQuery);
  // A missing object may only be unread when the object load failed: its timer stays then.
  if (!stale.empty() && fObjectsLoaded) {
    try {
      DeleteIdsInChunks(*this, stale, [](const std::string& List) {
        return "DELETE FROM INFO_MODES_WORK WHERE (ID_OBJ in (" + List + ")) AND (CODE = " +
               std::to_string(kTestModeTimerCode) + ");";
      });
    } catch (const std::exception& E) {
      KrnLogError("TDM_44.xKrnFillInInfoModesWork(PreviosFunction = " + PreviosFunction + "):", E.what());
    }
  }
  return done;
}

}  // namespace qardoa::krn

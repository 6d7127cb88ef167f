#include "kernel/feeds/event_histories.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/short_history_codes.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/globals/code_functions.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/reports/report_forwards.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/event_records.h"
#include "kernel/vehicles/history_cards.h"

namespace qardoa::krn {

namespace {

constexpr std::size_t kSqlInListMax = 1500;
constexpr std::int32_t kPanelType = 157;
// The report service's history request.
constexpr std::int32_t kRekonHistoryRequest = 1309;

// One member of the history family: its code, markers and the name its fills give.
struct THistoryMember {
  std::uint16_t Code;
  std::string Stage1End;
  std::string DbEnd;
  const char* FillCaller;
  bool DbNewestFirst;
};

// Writes the records of Events into Stream (sized once) and pushes them; true when pushed.
bool PushHistoryRecords(TDM_44& DM, const TFeedEnvironment& Env, const TEventSelection& Events, std::string& Stream,
                        const THistoryMember& Member, const std::string& End, std::uint64_t Link) {
  Stream.clear();
  if (Events.empty()) return false;
  Stream.reserve(Events.size() * kEventFullRecSize);
  TEventFullInfoRecord rec;
  for (const TEventRec& ER : Events) {
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    if (Env.FillEventRec(DM, ER, rec, Member.FillCaller)) AppendRecordBytes(Stream, rec);
  }
  if (Stream.empty() || !Env.Sender.Exists()) return false;
  return Env.Sender.PushMSData({reinterpret_cast<const std::uint8_t*>(Stream.data()), Stream.size()}, Member.Code,
                               Link, End);
}

std::string HistoryEventsSql(std::int32_t Count, const std::string& Where) {
  return std::string("select ") + (Count >= 1 ? "first " + std::to_string(Count) + " " : "") +
         "bin_and(ID,0x00000000FFFFFFFF) as ID,date_time,ev_class,code,obj_id,user_id,msg_id,cardid,XO_id,"
         "ADD_INFO from events where " +
         Where + " order by id desc";
}

// The database stage: rows not sent in stage 1 are offered to the tape and kept when the
// tape takes them as new and Keep agrees. A stage that cannot start sends nothing.
bool HistoryDatabaseStage(TDM_44& DM, const TFeedEnvironment& Env, const std::string& Sql,
                          const TEventSelection& Stage1, const std::function<bool(const TEventRec&)>& Keep,
                          std::string& Stream, const THistoryMember& Member, bool Stage1Sent, std::uint64_t Link) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  if (tape == nullptr || !DM.StartTransaction(DM.xROQuery)) return false;
  TEventSelection kept;
  try {
    std::unordered_set<std::uint32_t> sent;
    for (const TEventRec& ER : Stage1) sent.insert(ER.id + 0U);
    DM.Exec_Query(DM.xROQuery, Sql, true, false);
    while (!DM.xROQuery.Eof()) {
      const TEventRec ER = EventRecFromRow(DM.xROQuery);
      DM.xROQuery.Next();
      if (sent.count(ER.id + 0U) > 0) continue;
      if (tape->AddEvent(ER) == 1 && Keep(ER)) kept.push_back(ER);
    }
  } catch (...) {
    DM.CommitTransaction(DM.xROQuery);
    throw;
  }
  DM.CommitTransaction(DM.xROQuery);
  if (!Member.DbNewestFirst)
    std::sort(kept.begin(), kept.end(), [](const TEventRec& A, const TEventRec& B) { return A.id < B.id; });
  const bool pushed = PushHistoryRecords(DM, Env, kept, Stream, Member, Stage1Sent ? Member.DbEnd : Member.Stage1End, Link);
  Stream.clear();
  return pushed;
}

std::int32_t CardNumberOf(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr || CustId < 1) return 0;
  std::int32_t zone = 0;
  return cards->Get_CustNumById(CustId, zone);
}

std::string Marker(const std::string& Name, const char* Suffix, std::int32_t uid) {
  if (uid > 0) return "<" + Name + Suffix + " uid=\"" + std::to_string(uid) + "\"/>";
  return "<" + Name + Suffix + "/>";
}

}  // namespace

std::string SqlInLists(const std::string& Column, const std::vector<std::int32_t>& Ids) {
  if (Ids.empty()) return {};
  std::string sql = "(";
  for (std::size_t i = 0; i < Ids.size(); ++i) {
    if (i % kSqlInListMax == 0) sql += (i == 0 ? "" : ") or ") + Column + " in (";
    else sql += ",";
    sql += std::to_string(Ids[i]);
  }
  return sql + "))";
}

bool xSendAllHistory32(TDM_44& DM, std::uint64_t Link, std::int32_t Count, std::int32_t startcustnum,
                       std::int32_t endcustnum, const std::string& UserPredStr, std::int32_t Param1,
                       std::int32_t Param2, std::int32_t Param3) {
  if (DM.FUpdating) return false;
  DM.FUpdating = true;
  if (DM.fLastEventId == 0) {
    DM.FUpdating = false;
    return false;
  }
  const auto env = FeedEnvironment();
  const THistoryMember member{crrSendHistory2, "<History2End/>", "<History2DBEnd/>", "xSendAllHistory32", false};
  std::string stream;
  try {
    TkrnLocalEventsTable* tape = LocalEventsTable();
    TkrnCustsCh* cards = kcusts.load();
    const bool predicate = !UserPredStr.empty();
    const std::int32_t single = predicate ? Param3 : 0;
    const std::int32_t first = predicate ? Param1 : startcustnum;
    const std::int32_t last = predicate ? Param2 : endcustnum;
    std::vector<std::int32_t> ids;
    TEventSelection stage1;
    const auto take = [&](std::int64_t Number) {
      if (cards == nullptr || tape == nullptr) return;
      const std::int32_t id = cards->Get_CustIdByNum(static_cast<std::int32_t>(Number), -1);
      if (id < 1) return;
      ids.push_back(id);
      TEventSelection events;
      tape->GetLatestEventNumber(id, Count, events, 0, 0, 0, 0, 0, {}, 0);
      MergeEventLists(stage1, events);
    };
    if (single > 0) take(single);
    if (first > 0 && last > 0) {
      // A range covers at most the widest range of the number table; the start card always.
      TkrnObjCh* objects = kc.load();
      const std::int64_t widest = std::max<std::int64_t>(1, objects == nullptr ? 0 : objects->Ranges().Ranges_MaxWidth());
      const std::int64_t end = std::max<std::int64_t>(first, last);
      const std::int64_t stop = std::min<std::int64_t>(end, first + widest - 1);
      if (stop < end)
        KrnLogError(FeedPlace(DM, "xSendAllHistory32"),
                    "link " + std::to_string(Link) + ": card numbers " + std::to_string(stop + 1) + ".." +
                        std::to_string(end) + " beyond the widest range left out");
      for (std::int64_t n = first; n <= stop; ++n) take(n);
    }
    const bool sent = PushHistoryRecords(DM, *env, stage1, stream, member, member.Stage1End, Link);
    if (!ids.empty()) {
      HistoryDatabaseStage(DM, *env, HistoryEventsSql(Count, SqlInLists("cardid", ids)), stage1,
                           [](const TEventRec&) { return true; }, stream, member, sent, Link);
    }
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendAllHistory32"), E.what());
  }
  DM.FUpdating = false;
  return false;
}

THistoryCardSpan HistoryCardSpan(TDM_44& DM, std::int32_t startcustnum, std::int32_t Obj_Id) {
  THistoryCardSpan alone;
  alone.startcustnum = startcustnum;
  alone.endcustnum = startcustnum;
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return alone;
  const std::string& thr = DM.fOwnerThreadName;
  const PKrnConfigTreeNodeRec2 panel = objects->Get_ForerunnerByType(Obj_Id, kPanelType, thr);
  const bool sub6061 = panel != nullptr && (panel->ObjSubtype == 60 || panel->ObjSubtype == 61);
  if (panel != nullptr) {
    const std::int32_t kind = objects->Get_QardoTypeByObjId(panel->id);
    const bool oneCardPanel = (panel->ObjSubtype >= 100 && panel->ObjSubtype <= 131) || kind == 5 || kind == 8 ||
                              kind == 14 || kind == 23 || kind == 24;
    if (oneCardPanel) return alone;
  }
  TRangeTableRec range;
  if (!objects->Ranges_GetRangeByCustNum(startcustnum, range)) return alone;
  THistoryCardSpan span;
  if (range.ParentRangeId < 1 || sub6061) {
    TRangeTableRec rooted;
    const bool hasRooted = objects->Ranges_GetRangeByRootObjId(Obj_Id, rooted);
    if (!hasRooted || sub6061) {
      std::int32_t firstNumber = startcustnum;
      TkrnCustsCh* cards = kcusts.load();
      const std::int32_t cardId = cards == nullptr ? 0 : cards->Get_CustIdByNum(startcustnum, -1);
      if (cardId > 0) {
        const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectByCustId(cardId, thr);
        const PKrnConfigTreeNodeRec2 cardPanel =
            node == nullptr ? nullptr : objects->Get_ForerunnerByType(node->id, kPanelType, thr);
        if (cardPanel != nullptr && cardPanel->cust_id > 0 && cardPanel->cust_id != cardId)
          firstNumber = CardNumberOf(cardPanel->cust_id);
      }
      span.startcustnum = firstNumber;
      span.endcustnum = firstNumber + range.CardsPerBranch - 1;
      return span;
    }
    const std::int32_t end = rooted.StartNumber + rooted.width - 1;
    span.startcustnum = -1;
    span.endcustnum = -1;
    span.UserPredStr = "(A.CustNum Between " + std::to_string(rooted.StartNumber) + " And " + std::to_string(end) +
                       ") or (A.CUSTNUM=" + std::to_string(startcustnum) + ")";
    span.Param1 = rooted.StartNumber;
    span.Param2 = end;
    span.Param3 = startcustnum;
    return span;
  }
  const std::int32_t end = range.StartNumber + range.width - 1;
  span.startcustnum = -1;
  span.endcustnum = -1;
  span.UserPredStr = "(A.CustNum Between " + std::to_string(range.StartNumber) + " And " + std::to_string(end) + ") ";
  span.Param1 = range.StartNumber;
  span.Param2 = end;
  const std::int32_t rootCard = objects->Get_CustIdByObjId(range.RootObjId);
  if (rootCard >= 1) {
    span.UserPredStr += " or (A.ID_CUST=" + std::to_string(rootCard) + ") ";
    span.Param3 = CardNumberOf(rootCard);
  }
  return span;
}

bool xPrepareShowAllHistory(TDM_44& DM, std::uint64_t Link, std::int32_t Count, std::int32_t startcustnum,
                            std::int32_t Obj_Id) {
  try {
    const THistoryCardSpan s = HistoryCardSpan(DM, startcustnum, Obj_Id);
    return xSendAllHistory32(DM, Link, Count, s.startcustnum, s.endcustnum, s.UserPredStr, s.Param1, s.Param2,
                             s.Param3);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xPrepareShowAllHistory"), E.what());
    return false;
  }
}

bool xSendHistoryByCustId(TDM_44& DM, std::int32_t typeQuery, std::uint64_t Link, std::int32_t Count,
                          std::int32_t Cust_Id, std::int32_t Obj_Id, std::int32_t HistReqFormat,
                          std::int32_t filter, std::int32_t uid, bool sendAllEndUid,
                          std::int32_t formatQueryHistory, TDateTime StartDT, TDateTime EndDT,
                          std::int32_t AppType, std::int32_t UserId) {
  const std::int32_t reqApp = uid > 0 ? 26 : 4;
  if (typeQuery > 1 || kcusts.load() == nullptr) return false;
  const auto env = FeedEnvironment();
  const std::string name = typeQuery != 0 ? "HistoryPeriod" : "History2";
  const THistoryMember member{typeQuery != 0 ? std::uint16_t{crrSendHistoryPeriodDB} : std::uint16_t{crrSendHistory2},
                              Marker(name, "End", uid), Marker(name, "DBEnd", uid), "xSendAllHistory32", false};
  bool pushed = false;
  std::int64_t memReq = -1;
  try {
    TkrnLocalEventsTable* tape = LocalEventsTable();
    const std::vector<TKrnCodeValue> shortCodes = ShortHistoryCodes();
    std::vector<std::int32_t> objList;
    std::int32_t mask = 0;
    const std::vector<std::int32_t> cards =
        getCustsByHistory(DM, Cust_Id, Obj_Id, HistReqFormat, objList, mask, AppType, UserId);
    std::vector<std::int32_t> cardIds;
    std::vector<std::int32_t> objIds;
    TEventSelection stage1;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (cards[i] <= 0 || tape == nullptr) continue;
      cardIds.push_back(cards[i]);
      TEventSelection events;
      tape->GetLatestEventNumber(cards[i], Count, events, typeQuery, filter, StartDT, EndDT, formatQueryHistory,
                                 shortCodes, reqApp);
      MergeEventLists(stage1, events);
      if (mask != 0 && i < objList.size() && objList[i] >= 0) {
        objIds.push_back(objList[i]);
        tape->GetLatestEventNumber(objList[i], Count, events, typeQuery + 2, mask, StartDT, EndDT,
                                   formatQueryHistory, shortCodes, reqApp);
        MergeEventLists(stage1, events);
      }
    }
    memReq = static_cast<std::int64_t>(stage1.size() * kEventFullRecSize);
    const bool sent = PushHistoryRecords(DM, *env, stage1, DM.fTMS, member, member.Stage1End, Link);
    pushed = sent;

    std::string codeCond;
    if (formatQueryHistory == 1) {
      const std::string codes = KrnGetHiddenEventCodes(shortCodes, reqApp);
      codeCond = codes.empty() ? " and (1=0)" : " and CODE in (" + codes + ")";
    }
    const std::string dateCond = typeQuery == 1 ? " and DATE_TIME >= '" + FloatToKrnStr(StartDT) +
                                                      "' and DATE_TIME <= '" + FloatToKrnStr(EndDT) + "'"
                                                : std::string();
    std::string where;
    if (!cardIds.empty()) {
      where = "(" + SqlInLists("cardid", cardIds) + codeCond + dateCond + ")";
      if (mask != 0 && !objIds.empty())
        where += " or (EV_CLASS <> -1 and bin_and(EV_CLASS, " + std::to_string(mask) + ") = " + std::to_string(mask) +
                 " and " + SqlInLists("OBJ_ID", objIds) + ")";
    } else {
      where = "cardid = " + std::to_string(Cust_Id) + codeCond + dateCond;
    }
    pushed = HistoryDatabaseStage(DM, *env, HistoryEventsSql(typeQuery == 0 ? Count : 0, where), stage1,
                                  [filter](const TEventRec& ER) { return !IsCodeInFlagMask(ER.code, filter); },
                                  DM.fTMS, member, sent, Link) ||
             pushed;
    if (uid > 0 && sendAllEndUid && env->Sender.Exists())
      pushed = env->Sender.PushMSG(Link, Marker(name, "AllEnd", uid)) || pushed;
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendHistoryByCustId") + "{MemReq=" + std::to_string(memReq) + "} Ошибка:", E.what());
  }
  DM.fTMS.clear();
  DM.FUpdating = false;
  return pushed;
}

bool xSendHistoryByXOId(TDM_44& DM, std::uint64_t Link, std::int32_t Count, std::int32_t XO_Id, std::int32_t,
                        std::int32_t filter) {
  const auto env = FeedEnvironment();
  const THistoryMember member{crrSendHistoryByXO, "<HistoryByXOEnd/>", "<HistoryByXODBEnd/>", "xSendAllHistory32",
                              false};
  std::int64_t memReq = -1;
  try {
    TkrnLocalEventsTable* tape = LocalEventsTable();
    TEventSelection stage1;
    if (tape != nullptr) tape->GetLatestEventNumberByXOId(XO_Id, Count, stage1, filter);
    memReq = static_cast<std::int64_t>(stage1.size() * kEventFullRecSize);
    const bool sent = PushHistoryRecords(DM, *env, stage1, DM.fTMS, member, member.Stage1End, Link);
    HistoryDatabaseStage(DM, *env,
                         HistoryEventsSql(Count, "XO_ID = " + std::to_string(XO_Id) + " and CODE between 0 and 50"),
                         stage1, [](const TEventRec&) { return true; }, DM.fTMS, member, sent, Link);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendHistoryByXOId") + "{MemReq=" + std::to_string(memReq) + "} Ошибка:", E.what());
  }
  DM.fTMS.clear();
  DM.FUpdating = false;
  return false;
}

bool xSendHistoryByObjId(TDM_44& DM, std::uint64_t Link, std::int32_t Obj_Id, std::int32_t Count) {
  const auto env = FeedEnvironment();
  const THistoryMember member{crrHistoryObj, "<ObjHistory2End/>", "<ObjHistory2DBEnd/>", "xSendHistoryByObjId", true};
  try {
    TkrnLocalEventsTable* tape = LocalEventsTable();
    TEventSelection stage1;
    if (tape != nullptr) tape->GetLatestEventNumber(Obj_Id, Count, stage1, 2, 0, 0, 0, 0, {}, 0);
    const bool sent = PushHistoryRecords(DM, *env, stage1, DM.fTMS, member, member.Stage1End, Link);
    HistoryDatabaseStage(DM, *env, HistoryEventsSql(Count, "obj_id = " + std::to_string(Obj_Id)), stage1,
                         [](const TEventRec&) { return true; }, DM.fTMS, member, sent, Link);
  } catch (const std::exception& E) {
    KrnLogError(FeedPlace(DM, "xSendHistoryByObjId"), E.what());
  }
  DM.fTMS.clear();
  DM.FUpdating = false;
  return false;
}

void xGetCustHistory2(TDM_44&, std::uint64_t Link, TcrrOperReportRec& orec, const std::string& CustList,
                      std::int32_t formatQueryHistory, std::int32_t ReqApp) {
  try {
    const std::string codes = formatQueryHistory == 1 ? KrnGetHiddenEventCodes(ShortHistoryCodes(), ReqApp) : "";
    if (!RekonForwardHistoryRequest(kRekonHistoryRequest, Link, orec, CustList, codes)) {
      FeedEnvironment()->Sender.SendBufferDataToClientByLink2(
          {reinterpret_cast<const std::uint8_t*>(&orec), sizeof orec}, crrGetCarHistory2End, Link);
    }
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xGetCustHistory2", E.what());
  }
}

}  // namespace qardoa::krn

#include "kernel/requests/card_history_requests.h"

#include <array>
#include <cstring>
#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/short_history_codes.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/holder_lookups.h"
#include "kernel/dbops/request_card_operations.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/feeds/building_characteristics.h"
#include "kernel/feeds/card_record_feeds.h"
#include "kernel/feeds/event_histories.h"
#include "kernel/feeds/label_lists_and_plans.h"
#include "kernel/feeds/request_feed_operations.h"
#include "kernel/globals/custs_cache_switch.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/reports/rekon_report_request.h"
#include "kernel/requests/card_command_requests.h"
#include "kernel/requests/request_body.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/requests/workstation_request_bodies.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/link_registry.h"
#include "kernel/types/message_predicates.h"
#include "kernel/vehicles/profile_scheme_operations.h"
#include "kernel/vehicles/request_misc_operations.h"
#include "kernel/webclient/wardex_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kMobileWorkstation = 12;
constexpr std::int32_t kDbManagerApp = 20;
constexpr std::int32_t kCardInfoEvent = 836;
constexpr const char* kNoDbManager = "Нет связи с Менеджером БД";


// Runs a case with the handler's module under a guard logging Place and the request name.
void GuardedCard(TRequestContext& Ctx, const char* Place, void (*Body)(TRequestContext&, TDM_44&)) {
  try {
    if (TDM_44* dm = Ctx.Handler.Module()) Body(Ctx, *dm);
  } catch (const std::exception& E) {
    KrnLogError(Place + CorraCodeName(Ctx.msg.kod), E.what());
  }
}
void GuardedCard(TRequestContext& Ctx, void (*Body)(TRequestContext&, TDM_44&)) {
  GuardedCard(Ctx, " --> ServerMessageHandler.", Body);
}
// Without a guard of its own: an exception reaches the dispatcher's.
void PlainCard(TRequestContext& Ctx, void (*Body)(TRequestContext&, TDM_44&)) {
  if (TDM_44* dm = Ctx.Handler.Module()) Body(Ctx, *dm);
}

std::string QueueMark(const TRequestContext& Ctx) { return std::to_string(Ctx.Handler.QueueLength()) + ")"; }

void TimeMark(const TRequestContext& Ctx, const std::string& Text) {
  WriteTimeRLLog(Text + QueueMark(Ctx), Ctx.Handler.NameThr(), KrnNow());
}

std::string PlaceDescription(const TRequestContext& Ctx, TDM_44& DM, std::int32_t CustId) {
  if (!KrnUseCustsCache.load())
    return DM.xGetStringValueTemplateFunc(
        "select CUSTOBJROUTE from ANOTHERCUST_EXT where ID_CUST=" + std::to_string(CustId), "crrGetCustById",
        "crrGetCustById");
  TimeMark(Ctx, "   ---> custs.Get_CustById(");
  std::string route;
  if (TkrnCustsCh* custs = kcusts.load()) {
    if (const PKrnCustRec card = custs->Get_CustById(CustId)) {
      auto lock = custs->LockCard(card);
      route = CustTextOf(card->AnotherCust_Ext.CustObjRoute);
    }
  }
  TimeMark(Ctx, "   <--- custs.Get_CustById(");
  return route;
}

void CardById(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t card = BodyInt32(Ctx, 0);
  TimeMark(Ctx, "   ---> xBuildXmlCustInfoByCustId(");
  const std::string xml = xBuildXmlCustInfoByCustId(DM, card);
  TimeMark(Ctx, "   <--- xBuildXmlCustInfoByCustId(");
  TimeMark(Ctx, "   ---> SendXmlDataToClientByLink(");
  SendXmlDataToClientByLink(xml, RequesterLink(Ctx), false);
  TimeMark(Ctx, "   <--- SendXmlDataToClientByLink(");
  const std::string place = PlaceDescription(Ctx, DM, card);
  if (place.empty()) return;
  SendTextAsMSData(357, RequesterLink(Ctx), place,
                   "<PLACE_DESCRIPTION CUSTID = \"" + std::to_string(card) + "\"/>", &Ctx.Handler.tms);
}

void AllAnotherCusts(TRequestContext& Ctx, TDM_44& DM) {
  std::string rows;
  xSendAllAnotherCust(DM, RequesterLink(Ctx), &rows, true);
  if (Ctx.li.appType == kMobileWorkstation) {
    TKrnMemoryStream stream;
    stream.Bytes.assign(rows.begin(), rows.end());
    SendBinDataToClientByLink(stream, 350, RequesterLink(Ctx), true);
  } else if (!rows.empty()) {
    SendBufMSDataToClientByLink(reinterpret_cast<const std::uint8_t*>(rows.data()),
                                static_cast<std::int32_t>(rows.size()), 342, RequesterLink(Ctx), "<CUSTSEND/>", true);
  }
}

void CardHistory(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 28)) return;
  const std::int32_t count = BodyInt32(Ctx, 0);
  const std::int32_t card = BodyInt32(Ctx, 4);
  const std::int32_t format = BodyInt32(Ctx, 8);
  const std::int32_t object = BodyInt32(Ctx, 12);
  const std::int32_t filter = BodyInt32(Ctx, 16);
  const std::int32_t uid = BodyInt32(Ctx, 20);
  const std::int32_t queryFormat = BodyInt32(Ctx, 24);
  const std::string cardText = "№" + std::to_string(card);
  if (KrnLogGreatStuff.load())
    WriteToNamedLog("GreatStuff", Format("%s - %s(%d)", cardText, "Запрос истории", format), true, 0);
  TimeMark(Ctx, "   ---> fDM.xSendHistoryByCustId(");
  xSendHistoryByCustId(DM, 0, RequesterLink(Ctx), count, card, object, format, filter, uid, true, queryFormat, 0, 0,
                       Ctx.li.appType, Ctx.Handler.US_op_id);
  TimeMark(Ctx, "   <--- fDM.xSendHistoryByCustId(");
  if (KrnLogGreatStuff.load())
    WriteToNamedLog("GreatStuff", Format("%s - %s", cardText, "Выполнен запрос истории"), true, 0);
}

// Card, text length n and n bytes of text; false (logged) when the body is shorter.
bool ReadCardText(TRequestContext& Ctx, std::int32_t& Card, std::string& Text) {
  if (!BodyHolds(Ctx, 8)) return false;
  const std::int32_t length = BodyInt32(Ctx, 4);
  if (length < 0 || length > Ctx.Len - 8) {
    BodyHolds(Ctx, length < 0 ? 0x7FFFFFFF : 8 + length);
    return false;
  }
  Card = BodyInt32(Ctx, 0);
  Text = BodyText(Ctx, 8, length);
  return true;
}

// Event 836 on the card's object; false when no object is bound.
bool LogCardText(TRequestContext& Ctx, TDM_44& DM, std::int32_t Card, const std::string& Text) {
  const std::int32_t object = CardObjectId(Ctx, Card);
  if (object == -1) return false;
  DM.xLogEvent(object, Ctx.Handler.US_op_id, kCardInfoEvent, -1, kOperatorActionClass, Card, Ctx.Handler.US_xo_id,
               Text);
  return true;
}

void SetCustInfo(TRequestContext& Ctx, TDM_44& DM) {
  std::int32_t card = 0;
  std::string text;
  if (!ReadCardText(Ctx, card, text)) return;
  xSetCustInfo(DM, card, text);
  LogCardText(Ctx, DM, card, text);
  SendXmlDataToClientByLink(xBuildXmlCustInfoByCustId(DM, card), RequesterLink(Ctx), false);
}

void AddHistoryComment(TRequestContext& Ctx, TDM_44& DM) {
  std::int32_t card = 0;
  std::string text;
  if (!ReadCardText(Ctx, card, text)) return;
  if (LogCardText(Ctx, DM, card, text)) SendBufferDataToClientByLink(nullptr, 0, 361, RequesterLink(Ctx));
}

void CustStateByNum(TRequestContext& Ctx, TDM_44&) {
  if (!BodyHolds(Ctx, 8)) return;
  const std::int32_t number = BodyInt32(Ctx, 0);
  const std::int32_t thread = BodyInt32(Ctx, 4);
  WriteToNamedLog("RTPAction",
                  "Запрос выдачи состояния карточки №" + std::to_string(number) + " для потока " +
                      std::to_string(thread),
                  true, 0);
  std::int32_t state = 0, stateEx = 0;
  TDateTime at = 0;
  if (TkrnCustsCh* custs = kcusts.load()) custs->Get_CustStates(custs->Get_CustIdByNum(number, -1), state, stateEx, at);
  WriteToNamedLog("RTPAction", "Состояние : " + std::to_string(state), true, 0);
  const std::int32_t answer[2] = {state, thread};
  SendBufferDataToClientByLink(answer, sizeof(answer), 360, Ctx.Handler.link());
}

void GroupLongArm(TRequestContext& Ctx, TDM_44& DM, bool DoSet) {
  std::vector<std::int32_t> cards;
  std::string error;
  if (!ParseCountedIds(BodyBytes(Ctx), 4, cards, error)) return RefuseBody(Ctx, error);
  const std::int32_t shown = BodyInt32(Ctx, 0);
  const std::string host = Ctx.li.GetHostName();
  TkrnCustsCh* custs = kcusts.load();
  std::vector<std::int32_t> changed;
  for (const std::int32_t card : cards) {
    const std::int32_t object = CardObjectId(Ctx, card);
    if (object == -1) continue;
    changed.push_back(card);
    if (custs != nullptr) custs->Set_AlwaysGuarded(card, DoSet ? 4096 : 0);
    xSendAnotherCustById(DM, card, true);
    DM.xLogEvent(object, Ctx.Handler.US_op_id, DoSet ? 2010 : 2011, -1, kOperatorActionClass, card,
                 Ctx.Handler.US_xo_id, host);
  }
  if (!changed.empty()) {
    const std::string sql = GroupLongArmSql(DoSet, changed);
    if (KrnUseCustsCache.load())
      KrnQueueQuery(sql);
    else
      DM.xExecSQL(sql, "ServerMessageHandler.crrSetLongArm", "ServerMessageHandler.crrSetLongArm");
  }
  SendXmlDataToClientByLink(xBuildXmlCustInfoByCustId(DM, shown), RequesterLink(Ctx), false);
  WardexNotyCustsModify(Ctx.Handler.NameThr(), changed);
}

void OperativeHistory(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 36)) return;
  const std::int32_t pageSize = BodyInt32(Ctx, 0);
  const std::int32_t card = BodyInt32(Ctx, 4);
  const std::int32_t format = BodyInt32(Ctx, 8);
  const std::int32_t object = BodyInt32(Ctx, 12);
  const std::int32_t requestId = BodyInt32(Ctx, 20);
  const std::int32_t hide = BodyInt32(Ctx, 24);
  const std::int32_t startId = BodyInt32(Ctx, 28);
  const std::int32_t last = BodyInt32(Ctx, 32);
  const std::string hidden = hide == 1 ? KrnGetHiddenEventCodes(ShortHistoryCodes(), Ctx.li.appType) : std::string();
  TKrnMemoryStream& tms = Ctx.Handler.tms;
  tms.Bytes.assign(1, 0);
  tms.Position = 1;
  std::string ids;
  std::string kind;
  if (card >= 1) {
    ids = getListCustForHistoryByREKON(DM, card, object, format, Ctx.li.appType, Ctx.Handler.US_op_id);
    kind = "cust";
  } else if (object >= 1) {
    ids = std::to_string(object);
    kind = "device";
  } else {
    return;
  }
  if (!RekonSendReportRequest(requestId, Ctx.msg.link, Ctx.li.appType, 385, tms, kind, 0, 0, ids, hidden, startId, 1,
                              pageSize, last != 0))
    return;
  tms.Bytes.assign(1, 1);
  tms.Position = 1;
  GetPartHistory(DM, 0, 0, kind, ids, hidden, tms, startId, 1, pageSize, false, false);
  SendMSDataToClientByLinkNative(tms, 385, RequesterLink(Ctx), false);
}

template <typename T>
void Put(std::vector<std::uint8_t>& Out, T Value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Value);
  Out.insert(Out.end(), bytes, bytes + sizeof(T));
}

// The database manager's link; none when it is not connected.
std::uint64_t DbManagerLink() {
  TLinkInfo* li = nullptr;
  return GetLinkInfoByAppType(kDbManagerApp, li) >= 0 && li != nullptr ? li->link : 0;
}

void Custimg(TRequestContext& Ctx, TDM_44&) {
  TCustimgRelay req;
  std::string error;
  if (!ParseCustimgBody(BodyBytes(Ctx), req, error)) return RefuseBody(Ctx, error);
  const std::int32_t requestId = req.RequestId;
  const std::uint16_t word = req.Word;
  const std::uint8_t flag = req.Flag;
  const std::int32_t card = req.CustId;
  const std::int32_t param1 = req.Param1;
  const std::int32_t limit = RelaySizeLimit(req.SizeLimit);
  const std::int32_t param2 = req.Param2;
  const auto kind = static_cast<TCustimgType>(word & 0xFF);
  const std::uint64_t manager = DbManagerLink();
  if (manager == 0) {
    crrGetCustimgErrorHandler(Ctx.Handler, RequesterLink(Ctx), requestId, kind, kNoDbManager);
    return;
  }
  std::int32_t zone = -1;
  TkrnCustsCh* custs = kcusts.load();
  const std::int32_t number = custs == nullptr ? -1 : custs->Get_CustNumById(card, zone);
  if (number < 0) {
    crrGetCustimgErrorHandler(Ctx.Handler, RequesterLink(Ctx), requestId, kind,
                              "Не удалось создать запрос изображения по карточке (#" + std::to_string(card) + ")");
    return;
  }
  std::vector<std::uint8_t> out;
  Put<std::int32_t>(out, 18);
  Put<std::uint64_t>(out, Ctx.msg.link);
  Put<std::int32_t>(out, requestId);
  Put<std::uint16_t>(out, word);
  Put<std::int32_t>(out, 0);
  Put<std::int32_t>(out, 0);
  Put<std::uint8_t>(out, flag);
  Put<std::uint16_t>(out, word);
  for (const std::int32_t v : {card, number, zone, param1, limit, param2}) Put<std::int32_t>(out, v);
  SendBufferDataToClientByLink(out.data(), static_cast<std::int32_t>(out.size()), kCustimgRelayCode, manager);
}

void Schemepack(TRequestContext& Ctx, TDM_44&) {
  TSchemepackRelay req;
  std::string error;
  if (!ParseSchemepackBody(BodyBytes(Ctx), req, error)) return RefuseBody(Ctx, error);
  const std::int32_t requestId = req.RequestId;
  const std::uint8_t flag = req.Flag;
  const std::int32_t a = req.A;
  const std::int32_t b = req.B;
  const std::int32_t limit = RelaySizeLimit(req.SizeLimit);
  const std::int32_t d = req.D;
  const std::uint64_t manager = DbManagerLink();
  if (manager == 0) {
    crrGetSchemepackErrorHandler(Ctx.Handler, RequesterLink(Ctx), requestId, kNoDbManager);
    return;
  }
  std::vector<std::uint8_t> out;
  Put<std::int32_t>(out, 16);
  Put<std::uint64_t>(out, Ctx.msg.link);
  Put<std::int32_t>(out, requestId);
  Put<std::int32_t>(out, 0);
  Put<std::int32_t>(out, 0);
  Put<std::uint8_t>(out, flag);
  for (const std::int32_t v : {a, b, limit, d}) Put<std::int32_t>(out, v);
  SendBufferDataToClientByLink(out.data(), static_cast<std::int32_t>(out.size()), kSchemepackRelayCode, manager);
}

void Planlist(TRequestContext& Ctx, TDM_44& DM) {
  TPlanlistRequest req;
  std::string error;
  if (!ParsePlanlistBody(BodyBytes(Ctx), req, error)) return RefuseBody(Ctx, error);
  std::vector<std::int32_t> ids;
  if (req.Mode == 0) {
    ids.assign(req.Ids.rbegin(), req.Ids.rend());
  } else if (req.Mode == 1) {
    ids = req.Ids;
  } else if (req.Mode == 2) {
    Tabc branch;
    TkrnCustsCh* custs = kcusts.load();
    if (custs != nullptr && custs->GetBranchCustsByCustId(req.Ids.at(0), branch, 0, {}) > 0) ids = branch;
  } else {
    return;
  }
  const std::int32_t requestId = req.RequestId;
  std::string list;
  for (const std::int32_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  SendSchemes(DM, requestId, list, Ctx.msg.link);
}

void CustPlan(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 4)) return;
  TKrnMemoryStream& tms = Ctx.Handler.tms;
  tms.Bytes.clear();
  tms.Position = 0;
  if (xLoadPlanByCustId(DM, BodyInt32(Ctx, 0), tms)) tms.Position = 0;
  SendMSDataToClientByLink(tms, 593, RequesterLink(Ctx), "<PLANCUSTEND/>", true);
}

}  // namespace

std::int32_t RelaySizeLimit(std::int32_t Limit) noexcept {
  return Limit <= 0 || Limit > kRelaySizeLimit ? kRelaySizeLimit : Limit;
}

std::string GroupLongArmSql(bool DoSet, const std::vector<std::int32_t>& CustIds) {
  if (CustIds.empty()) return {};
  std::string sql = Format("Update Anothercust Set CUSTALWAYSGUARDED = %d, ", DoSet ? 4096 : 0);
  if (!DoSet) sql += "LONGARMCLIENTDT = null, ";
  sql += "Lastcustupdate = Current_timestamp Where ";
  for (std::size_t i = 0; i < CustIds.size(); ++i)
    sql += (i == 0 ? "" : " OR ") + Format("(ID_CUST = %d)", CustIds[i]);
  return sql;
}

void ServeGetCustById(TRequestContext& Ctx) { PlainCard(Ctx, &CardById); }
void ServeGetAllAnotherCusts(TRequestContext& Ctx) { PlainCard(Ctx, &AllAnotherCusts); }

void ServeGetHistoryByCustId3(TRequestContext& Ctx) {
  PlainCard(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (!BodyHolds(C, 12)) return;
    TimeMark(C, "   ---> fdm.xPrepareShowAllHistory(");
    xPrepareShowAllHistory(DM, RequesterLink(C), BodyInt32(C, 0), BodyInt32(C, 4), BodyInt32(C, 8));
    TimeMark(C, "   <--- fdm.xPrepareShowAllHistory(");
  });
}

void ServeGetHistoryByCustId2(TRequestContext& Ctx) {
  PlainCard(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 12)) xSendAllHistory32(DM, RequesterLink(C), BodyInt32(C, 0), BodyInt32(C, 4), BodyInt32(C, 8), "", 0, 0, 0);
  });
}

void ServeGetXKAXML(TRequestContext& Ctx) {
  GuardedCard(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (C.Len <= 0 || !BodyHolds(C, 4)) return;
    xSendXKAByCustId(DM, RequesterLink(C), BodyInt32(C, 0), C.Len >= 8 ? BodyInt32(C, 4) : 0);
  });
}

void ServeGetHistoryByCustIdNew(TRequestContext& Ctx) { PlainCard(Ctx, &CardHistory); }

void ServeGetPassErrorsInfo(TRequestContext& Ctx) {
  PlainCard(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 4)) xSendPassErrorsInfoByObjID(DM, RequesterLink(C), BodyInt32(C, 0));
  });
}

void ServeManualPass(TRequestContext& Ctx) {
  PlainCard(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 12)) xManualPass(DM, RequesterLink(C), BodyInt32(C, 0), BodyInt32(C, 4), BodyInt32(C, 8));
  });
}

void ServeSetLongArm(TRequestContext& Ctx) {
  GuardedCard(Ctx, "ServerMessageHandler.", [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 4)) xSetLongArmMode(DM, BodyInt32(C, 0), true, RequesterLink(C), false, -1);
  });
}

void ServeDropLongArm(TRequestContext& Ctx) {
  GuardedCard(Ctx, "ServerMessageHandler.", [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 4)) xSetLongArmMode(DM, BodyInt32(C, 0), false, RequesterLink(C), false, -1);
  });
}

void ServeGetHistoryByObjId(TRequestContext& Ctx) {
  PlainCard(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 4)) xSendHistoryByObjId(DM, RequesterLink(C), BodyInt32(C, 0), 0);
  });
}

void ServeSetCustInfo(TRequestContext& Ctx) { GuardedCard(Ctx, "ServerMessageHandler.", &SetCustInfo); }

void ServeGetCustOthersFields(TRequestContext& Ctx) {
  GuardedCard(Ctx, "ServerMessageHandler.", [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 8))
      SendXmlDataToClientByLink(xBuildXmlCustOtherFieldsByCustId(DM, BodyInt32(C, 0), BodyInt32(C, 4)), RequesterLink(C),
                                false);
  });
}

void ServeGetCustStateByNum(TRequestContext& Ctx) { PlainCard(Ctx, &CustStateByNum); }
void ServeAddHistoryComment(TRequestContext& Ctx) { GuardedCard(Ctx, "ServerMessageHandler.", &AddHistoryComment); }

void ServeGroupSetLongArm(TRequestContext& Ctx) {
  try {
    if (TDM_44* dm = Ctx.Handler.Module()) GroupLongArm(Ctx, *dm, true);
  } catch (const std::exception& E) {
    KrnLogError("ServerMessageHandler.crrGroupDropLongArm", E.what());
  }
}

void ServeGroupDropLongArm(TRequestContext& Ctx) {
  try {
    if (TDM_44* dm = Ctx.Handler.Module()) GroupLongArm(Ctx, *dm, false);
  } catch (const std::exception& E) {
    KrnLogError("ServerMessageHandler.crrGroupDropLongArm", E.what());
  }
}

void ServeUpdStateCardLongArm(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  SendXmlDataToClientByLink(Format("<UpdateStateCardLongArm>%d</UpdateStateCardLongArm>", BodyInt32(Ctx, 0)),
                            RequesterLink(Ctx), false);
}

void ServeGetHistoryByCustIdOperative(TRequestContext& Ctx) { PlainCard(Ctx, &OperativeHistory); }
void ServeGetCustimg(TRequestContext& Ctx) { GuardedCard(Ctx, &Custimg); }
void ServeGetCustPlanById(TRequestContext& Ctx) { PlainCard(Ctx, &CustPlan); }

void ServeGetPlans(TRequestContext& Ctx) {
  GuardedCard(Ctx, [](TRequestContext& C, TDM_44& DM) { xSendAllPlans(DM, RequesterLink(C), true); });
}

void ServeGetPlanlist(TRequestContext& Ctx) { GuardedCard(Ctx, &Planlist); }
void ServeGetSchemepack(TRequestContext& Ctx) { GuardedCard(Ctx, &Schemepack); }

std::span<const TRequestCaseRow> CardHistoryCases() {
  static constexpr std::array<TRequestCaseRow, 24> rows{{
      {340, &ServeGetCustById},
      {342, &ServeGetAllAnotherCusts},
      {343, &ServeGetHistoryByCustId3},
      {344, &ServeGetHistoryByCustId2},
      {345, &ServeGetXKAXML},
      {346, &ServeGetHistoryByCustIdNew},
      {348, &ServeGetPassErrorsInfo},
      {349, &ServeManualPass},
      {352, &ServeSetLongArm},
      {353, &ServeDropLongArm},
      {356, &ServeGetHistoryByObjId},
      {358, &ServeSetCustInfo},
      {359, &ServeGetCustOthersFields},
      {360, &ServeGetCustStateByNum},
      {361, &ServeAddHistoryComment},
      {364, &ServeGroupSetLongArm},
      {365, &ServeGroupDropLongArm},
      {366, &ServeUpdStateCardLongArm},
      {385, &ServeGetHistoryByCustIdOperative},
      {386, &ServeGetCustimg},
      {593, &ServeGetCustPlanById},
      {595, &ServeGetPlans},
      {597, &ServeGetPlanlist},
      {598, &ServeGetSchemepack},
  }};
  return rows;
}

}  // namespace qardoa::krn

#include "kernel/requests/request_dispatcher.h"

#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/integrations/dbmgr_link.h"
#include "kernel/integrations/replicator_link.h"
#include "kernel/reports/rekon_link.h"
#include "kernel/requests/alarm_action_requests.h"
#include "kernel/requests/alarm_list_requests.h"
#include "kernel/requests/app_registration.h"
#include "kernel/requests/card_history_requests.h"
#include "kernel/requests/duty_startup_requests.h"
#include "kernel/requests/link_session_requests.h"
#include "kernel/requests/object_dictionary_requests.h"
#include "kernel/requests/config_change_requests.h"
#include "kernel/requests/controller_requests.h"
#include "kernel/requests/manual_state_requests.h"
#include "kernel/requests/operator_auth_requests.h"
#include "kernel/requests/relay_password_requests.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/client_links.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/link_registry.h"
#include "kernel/webclient/web_api_router.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kNoHookCode = 64;
constexpr std::int16_t kUntimedCode = 1280;
constexpr const char* kAppTypeQuery = "<GetAppType></GetAppType>";

void AcceptWithoutEffect(TRequestContext&) {}

// The application-type query goes after every request of an unregistered link; its
// message never changes, so it is built once.
void SendAppTypeQuery(std::uint64_t Link) {
  static const std::vector<std::uint8_t> frame = [] {
    std::vector<std::uint8_t> built;
    XmlFrameForClients(kAppTypeQuery, built);
    return built;
  }();
  if (!KrnRunning.load() || serverhandle.load() == 0 || Link == 0) return;
  if (frame.empty()) {
    SendXmlDataToClientByLink(kAppTypeQuery, Link, false);
    return;
  }
  KrnServerSendMsg(Link, frame.data(), static_cast<std::int32_t>(frame.size()), true);
}

struct TCaseTable {
  std::shared_mutex Lock;
  std::map<std::int16_t, TRequestCase> Cases;
  TCaseTable() {
    for (const std::int16_t code : kAcceptedWithoutEffect) Cases[code] = &AcceptWithoutEffect;
    for (const TRequestCaseRow& row : LinkSessionCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : OperatorAuthCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : AppRegistrationCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : RelayPasswordCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : ObjectDictionaryCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : CardHistoryCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : AlarmListCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : AlarmActionCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : DutyStartupCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : ManualStateCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : ConfigChangeCases()) Cases[row.Code] = row.Case;
    for (const TRequestCaseRow& row : ControllerCases()) Cases[row.Code] = row.Case;
  }
};

TCaseTable& CaseTable() {
  static TCaseTable table;
  return table;
}

// Runs a case under its guard: an exception is logged with the code's name and leaves no
// half-built answer pending.
void RunCase(TRequestCase Case, TRequestContext& Ctx) {
  try {
    Case(Ctx);
  } catch (const std::exception& E) {
    Ctx.AnswerPending = false;
    KrnLogError(" --> ServerMessageHandler." + CorraCodeName(Ctx.msg.kod), E.what());
  }
}

}  // namespace

TCorraNetServerMsgHandlerProcessor WebApiProcessor() {
  return [](TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
            TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms) {
    return WebApiMessageRouter(li, Code, Body, Len, Handler, tms);
  };
}

TCorraNetServerMsgHandlerProcessor DbmgrProcessor() {
  return [](TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
            TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms) {
    return DbmgrRequestHandler(li, Code, Body, Len, Handler, tms);
  };
}

TCorraNetServerMsgHandlerProcessor RekonProcessor() {
  return [](TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
            TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms) {
    return RekonRequestHandler(li, Code, Body, Len, Handler, tms);
  };
}

TCorraNetServerMsgHandlerProcessor ReplicatorProcessor() {
  return [](TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
            TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms) {
    return ReplicatorRequestHandler(li, Code, Body, Len, Handler, tms);
  };
}

bool BodyHolds(const TRequestContext& Ctx, std::int32_t Need) {
  if (Ctx.Len >= Need) return true;
  KrnLogError(" --> ServerMessageHandler." + CorraCodeName(Ctx.msg.kod),
              Format("%s: тело запроса короче нужного (%d < %d), запрос отклонён", Ctx.Handler.NameThr(), Ctx.Len,
                     Need));
  return false;
}

void RegisterRequestCase(std::int16_t Code, TRequestCase Case) {
  std::unique_lock lock(CaseTable().Lock);
  CaseTable().Cases[Code] = Case;
}

TRequestCase FindRequestCase(std::int16_t Code) {
  std::shared_lock lock(CaseTable().Lock);
  const auto found = CaseTable().Cases.find(Code);
  return found == CaseTable().Cases.end() ? nullptr : found->second;
}

bool TCorraNetServerMsgHandler::AccessAllowed(const TLinkInfo& li, std::int16_t Code) {
  if (RequestAllowed(Code, li.appType, li.LoadConnState())) return true;
  Refused.Refuse(Code, li.appType, NameThr());
  return false;
}

bool TCorraNetServerMsgHandler::ApplyAccessRule(const TCorraNetMessage& Msg) {
  TLinkInfo* li = nullptr;
  if (GetLinkInfoByHandle2(Msg.link, li) < 0 || li == nullptr || li->LoadIsDisconnected()) return false;
  if (AccessAllowed(*li, Msg.kod)) return true;
  if (li->appType == 0) SendAppTypeQuery(Msg.link);
  return false;
}

void TCorraNetServerMsgHandler::ServerMessageHandler(TCorraNetMessage& msg) {
  const TDateTime entry = KrnNow();
  bool answerPending = false;
  TLinkInfo* li = nullptr;
  if (GetLinkInfoByHandle2(msg.link, li) < 0 || li == nullptr) return;
  const std::string codeName = CorraCodeName(msg.kod);
  if (KrnLogCrrActivity.load())
    WriteToNamedLog("CrrActivity", Format("MsgLen=%d code=%s H.2 {%s}", std::int32_t{msg.len}, codeName, li->GetHostName()), true,
                    0);
  if (li->LoadIsDisconnected()) return;
  const std::string address = IPaddress2Str(static_cast<std::uint32_t>(li->ip));
  const std::string parent =
      "(" + li->GetHostName() + "|" + address + "|" + KrnAppCodeToStr(li->appType, false, false) + ")";
  auto module = LockModule();
  if (TDM_44* dm = Module()) dm->thrname = NameThr() + parent;
  tms.Bytes.clear();
  tms.Position = 0;
  tms2.Bytes.clear();
  tms2.Position = 0;
  StrList.clear();
  // The final block: the scratch state emptied and the request timed, also when an
  // exception leaves.
  struct TFinal {
    TCorraNetServerMsgHandler& H;
    std::int16_t Code;
    const std::string& Name;
    TDateTime Entry;
    ~TFinal() {
      try {
        H.tms.Bytes.clear();
        H.tms.Position = 0;
        H.StrList.clear();
        H.tms2.Bytes.clear();
        H.tms2.Position = 0;
        if (Code != kUntimedCode)
          WriteTimeRLLog(Name + "(" + std::to_string(H.QueueLength()) + ")", H.NameThr(), Entry);
      } catch (...) {  // the final block raises nothing
      }
    }
  } final{*this, msg.kod, codeName, entry};
  LRHR.link = msg.link;
  const TDateTime requestTime = KrnNow();
  const std::string traceLog = "tl_" + address;
  if (DevTraceOn.load())
    WriteElapsedLog(traceLog, "------->" + codeName + "(" + std::to_string(QueueLength()) + ")", requestTime);
  const bool huge = pHugeBufSize > 0;
  const std::uint8_t* body = huge ? pHugeBuf : msg.buffer;
  const std::int32_t length = huge ? pHugeBufSize : msg.len;

  if (AccessAllowed(*li, msg.kod)) {
    const bool hooked = msg.kod != kNoHookCode && processor &&
                        processor(*li, static_cast<std::uint16_t>(msg.kod), body, length, *this, tms);
    if (!hooked) {
      if (const TRequestCase found = FindRequestCase(msg.kod)) {
        TRequestContext ctx{*this, msg, *li, body, length, answerPending};
        RunCase(found, ctx);
      } else {
        ServerMessageHandler_p1(msg, LRHR, *li, body, length, Module(), tms, tms2, NameThr(), US_op_id,
                                answerPending);
      }
    }
  }

  if (DevTraceOn.load())
    WriteElapsedLog(traceLog, "<-------" + codeName + "(" + std::to_string(QueueLength()) + ")", requestTime);
  if (li->appType == 0) SendAppTypeQuery(msg.link);
  if (answerPending) {
    if (LRHR.len < 0 || static_cast<std::size_t>(LRHR.len) > kCorraMsgBufferSize) {
      KrnLogError(" --> ServerMessageHandler." + codeName, Format("LRHR.len=%d", std::int32_t{LRHR.len}));
    } else {
      KrnServerSendMsg(LRHR.link, &LRHR, LRHR.len + 6, true);
    }
  }
}

}  // namespace qardoa::krn

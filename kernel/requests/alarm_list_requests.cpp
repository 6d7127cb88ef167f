#include "kernel/requests/alarm_list_requests.h"

#include <array>
#include <exception>

#include "framework/text/code_page.h"
#include "kernel/alarms/cust_state_checker.h"
#include "kernel/channels/controller_jobs.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/dictionary_documents.h"
#include "kernel/dbops/mpo_alarms.h"
#include "kernel/feeds/alarm_list_sends.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/device_command_by_id.h"
#include "kernel/hardware/hardware_shutdown.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/card_command_requests.h"
#include "kernel/requests/request_body.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kAutoActionsReply = 1089;
// The request carries no pot; the card's command runs as for no pot.
constexpr std::int32_t kNoPot = 0;


}  // namespace

std::int32_t AlarmDropEventCode(std::int32_t PotId) noexcept { return PotId >= 5 && PotId <= 14 ? 549 : 548; }

void ServeGetRangesList(TRequestContext& Ctx) {
  if (TDM_44* dm = Ctx.Handler.Module()) SendXmlDataToClientByLink(xGetXmlRangesList(*dm), RequesterLink(Ctx), false);
}

void ServeGetAllAlarmPots(TRequestContext& Ctx) {
  if (TDM_44* dm = Ctx.Handler.Module()) SendXmlDataToClientByLink(xGetXmlPotsList(*dm, 0), RequesterLink(Ctx), false);
}

void ServeGetAllAlarms(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const bool sent = xSendAllAlarms3(*dm, RequesterLink(Ctx));
  KrnLogInfo(Ctx.Handler.NameThr() + (sent ? " Запрос таблицы тревог - успешно отправлены!"
                                            : " Запрос таблицы тревог - Ошибка отправки!"));
}

void ServeGetAllMpoAlarms(TRequestContext& Ctx) {
  if (TDM_44* dm = Ctx.Handler.Module()) xMPO_SendAllAlarms(*dm, RequesterLink(Ctx), Ctx.Handler.tms, false);
}

void ServeGetAllRequests(TRequestContext& Ctx) {
  TDM_44* dm = Ctx.Handler.Module();
  if (dm != nullptr && xSendAllReqs(*dm, RequesterLink(Ctx)))
    KrnLogInfo(Ctx.Handler.NameThr() + " Таблица запросов для АРМа Халвек успешно отправлена!");
}

void ServeGetMPOAlarms(TRequestContext& Ctx) {
  if (TDM_44* dm = Ctx.Handler.Module()) xSendMPOAlarms(*dm, RequesterLink(Ctx));
}

void ServeGetAutoActionsState(TRequestContext& Ctx) {
  const std::string bytes = EncodeText(GetAutoActionsStateText(), KernelCodePage());
  SendBufferDataToClientByLink2(bytes.data(), static_cast<std::int32_t>(bytes.size()), kAutoActionsReply,
                                RequesterLink(Ctx));
}

void ServeSendCommandByCustId(TRequestContext& Ctx) {
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  crrSendCommandByCustIdHandler(h, BodyTail(Ctx, 0), &Ctx.li, kNoPot, h.NameThr(), h.US_op_id, Ctx.msg.link,
                                h.LRHR.link);
}

void ServeSendCommandById(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 16)) return;
  TDM_44* dm = Ctx.Handler.Module();
  const std::uint32_t alarmId = static_cast<std::uint32_t>(BodyInt32(Ctx, 0));
  const std::int32_t command = BodyInt32(Ctx, 4);
  const std::int32_t custId = BodyInt32(Ctx, 8);
  const std::int32_t pot = BodyInt32(Ctx, 12);
  Ctx.Handler.US_xo_id = -1;
  if (dm == nullptr) return;
  dm->US_xo_id = -1;
  if (command != 206) return;
  const std::string host = Ctx.li.GetHostName();
  if (alarmId != 0) {
    TAlarmRec rec{};
    if (xGetAlarmRecByAlarmId(*dm, alarmId, rec)) {
      dm->xLogEvent(rec.ObjId, Ctx.Handler.US_op_id, AlarmDropEventCode(rec.id_Glass), -1, kOperatorActionClass,
                    custId, -1, host);
      xDropAlarm(*dm, -1, -1, alarmId, -1, true, 0, true);
    } else {
      xMPO_RemoveAlarm(*dm, alarmId, false);
    }
    return;
  }
  if (custId <= 0) return;
  dm->xLogEvent(-1, Ctx.Handler.US_op_id, AlarmDropEventCode(pot), -1, kOperatorActionClass, custId, -1, host);
  xDropAlarm(*dm, custId, -1, 0, pot, true, 0, true);
}

void ServeSendCommandByCustIdMask(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 12)) return;
  TDM_44* dm = Ctx.Handler.Module();
  TkrnObjCh* objects = kc.load();
  if (dm == nullptr || objects == nullptr) return;
  const std::int32_t custId = BodyInt32(Ctx, 0);
  const std::int32_t command = BodyInt32(Ctx, 4);
  const std::int32_t param = BodyInt32(Ctx, 8);
  const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectByCustId(custId, Ctx.Handler.NameThr());
  if (node == nullptr) return;
  if (command == 202)
    if (TCockedEventHandler* events = KrnCockedEvents.load()) events->DropCockedByAECODECustId2(node->cust_id, 1, 0);
  KrnBuildAndRunCommand(custId, node->id, command, *dm, 0, param, 0, 0, {}, true, Ctx.msg.link);
}

void ServeSendCommandByDevId(TRequestContext& Ctx) {
  WorkSendCommandByDevId(Ctx.Body, Ctx.Len, RequesterLink(Ctx), Ctx.Handler.US_op_id, Ctx.Handler.Module(),
                         Ctx.Handler.US_Op_Login);
}

void ServeSendCommandReInitHW(TRequestContext& Ctx) {
  KrnLogInfo(Ctx.Handler.NameThr() + ": Получена команда переинициализации...");
  ReinitAllDevices(Ctx.Handler.Module());
}

namespace {

void ReloadPersonsAndKeys(TRequestContext& Ctx, const char* Caller) {
  try {
    if (TDM_44* dm = Ctx.Handler.Module()) dm->xKrnFillInMemPersonsAndKeys(Caller);
  } catch (const std::exception& E) {
    KrnLogError(" --> ServerMessageHandler." + CorraCodeName(Ctx.msg.kod), E.what());
  }
}

}  // namespace

void ServeReloadKeys(TRequestContext& Ctx) { ReloadPersonsAndKeys(Ctx, "crrReloadKeys"); }
void ServeReloadCards(TRequestContext& Ctx) { ReloadPersonsAndKeys(Ctx, "crrReloadCards"); }

std::span<const TRequestCaseRow> AlarmListCases() {
  static constexpr std::array<TRequestCaseRow, 14> rows{{
      {1025, &ServeGetRangesList},
      {1026, &ServeGetAllAlarmPots},
      {1027, &ServeGetAllAlarms},
      {1028, &ServeGetAllMpoAlarms},
      {1029, &ServeGetAllRequests},
      {1030, &ServeGetMPOAlarms},
      {1088, &ServeGetAutoActionsState},
      {1104, &ServeSendCommandByCustId},
      {1105, &ServeSendCommandById},
      {1106, &ServeSendCommandByCustIdMask},
      {1107, &ServeSendCommandByDevId},
      {1108, &ServeSendCommandReInitHW},
      {1109, &ServeReloadKeys},
      {1110, &ServeReloadCards},
  }};
  return rows;
}

}  // namespace qardoa::krn

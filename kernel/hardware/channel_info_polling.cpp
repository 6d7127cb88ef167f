#include "kernel/hardware/channel_info_polling.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/command_menus.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/hw_tester.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_records.h"
#include "kernel/types/state_codes.h"

namespace qardoa::krn {

namespace {

constexpr TDateTime kTwoHours = 2.0 / 24.0;
constexpr const char* kPollingText = "Запрос информации о каналах связи";

// The request of one device and the line that says why it was or was not sent.
std::string PollDevice(TkrnObjCh& Cache, TDM_44& DM, std::int32_t Id, const std::string& NameThr, bool& Sent,
                       const std::function<void(std::int32_t)>& Mark) {
  Sent = false;
  const PKrnConfigTreeNodeRec2 node = Cache.Get_ObjectById(Id, NameThr);
  if (node == nullptr) return "Не найден в конфигурации, запрос не был отправлен";
  if (!KrnObjIsActive(node->isActive)) return "Отключен в конфигурации, запрос не был отправлен";
  TTrelxConTableRec row{};
  if (!Cache.GetRowFromTrelxConTable(Id, row, NameThr))
    return "В конфигурации не указан ни один сервер подключений, запрос не был отправлен";
  Mark(404);
  const TDateTime now = KrnNow();
  const std::int64_t secs = std::min<std::int64_t>(std::llabs(MilliSecondsBetween(row.LastActivity, now)) / 1000,
                                                   2147483647);
  const bool valid = Cache.IsCurComDevValid(Id);
  std::int32_t st = 0;
  std::int32_t ext = 0;
  TDateTime stateDt = 0;
  TkrnCustsCh* custs = kcusts.load();
  const bool alarm = custs != nullptr && custs->Get_CustStates(node->cust_id, st, ext, stateDt) && st == 7 &&
                     KrnIsLinkFailureAlarm(ext);
  if (row.ComDevId < 1) return "Нет информации о сервере подключений, запрос не был отправлен";
  if (alarm) return "Зафиксирована АН по прибору, запрос не был отправлен";
  if (row.CurDevChn > 0 && node->DevChnPriority != 0 && (!(now > row.LastActivity) || secs < kChannelSilenceSecs || !valid))
    return "Уже есть информация о каналах связи, отправка запроса не требуется";
  TKrnEventHandlerRec rec{};
  rec.LUID = node->LUID;
  rec.cmdCode = 48;
  rec.Mask = 512;
  rec.ComDevId = row.ComDevId;
  if (const PKrnConfigTreeNodeRec2 server = Cache.Get_ObjectById(row.ComDevId, NameThr)) {
    rec.ComDevType = server->objType;
    rec.ComDevSubtype = server->ObjSubtype;
  }
  rec.OP_id = Id;
  rec.OPType = node->objType;
  rec.OPSubtype = node->ObjSubtype;
  rec.cust_id = node->cust_id;
  rec.DevId = Id;
  Mark(410);
  Cmd78_Builder(rec);
  DM.xLogEvent(Id, KrnAppObjId.load(), 160, -1, 0x200000, node->cust_id, -1, "Запрос состояния каналов связи");
  Sent = true;
  const std::string reason = secs >= kChannelSilenceSecs && valid ? "Не было сообщений от прибора >  24 часов"
                             : node->DevChnPriority == 0          ? "Нет информации о каналах связи прибора"
                                                                  : "Нет информации об активном канале связи прибора";
  return reason + ", отправили запрос каналов связи прибора";
}

}  // namespace

void THWTesterSlots::ChannelInfoPolling() {
  TkrnObjCh& cache = Cache();
  if (ChnList.empty() && ChnIndex == -1) {
    Mark(400);
    DM().xLogEvent(KrnCompId.load(), KrnAppObjId.load(), 139, -1, 0x200000, -1, -1, kPollingText);
    ChnList = cache.Get_ObjectsIdsByTypeSubTypes(157, fChnSubtypes, fNameThr);
    ChnIndex = 0;
  }
  std::int32_t sent = 0;
  while (ChnIndex < static_cast<std::int32_t>(ChnList.size())) {
    Mark(402);
    CheckExit();
    const std::int32_t id = ChnList[static_cast<std::size_t>(ChnIndex)];
    Mark(403);
    std::string reason;
    bool requested = false;
    // A device whose step fails is passed over, so that it cannot hold up the sweep.
    try {
      reason = PollDevice(cache, DM(), id, fNameThr, requested, [this](std::int32_t P) { Mark(P); });
    } catch (const std::exception& E) {
      KrnLogError("TThrHWTester.ChannelInfoPolling", Format("Id=%d: %s", id, E.what()));
    }
    if (requested) ++sent;
    if (KrnLogCustChecker.load() && !reason.empty()) AddLog_InfoChnVekraA(id, cache.Get_CustNumByObjId(id), reason);
    ++ChnIndex;
    if (sent >= kChannelRequestsPerPass) break;
  }
  if (ChnIndex < static_cast<std::int32_t>(ChnList.size())) return;
  ChnIndex = -1;
  fDTStartMChnDevPolling = KrnNow() + kTwoHours;
  ChnList.clear();
  DM().xLogEvent(KrnCompId.load(), KrnAppObjId.load(), 138, -1, 0x200000, -1, -1, kPollingText);
}

}  // namespace qardoa::krn

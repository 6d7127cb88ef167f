#include "kernel/requests/controller_requests.h"

#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "kernel/channels/controller_jobs.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/vekra_key_table.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/controller_loading.h"
#include "kernel/hardware/controller_services.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/device_texts.h"
#include "kernel/vehicles/kv_database_file.h"

namespace qardoa::krn {
namespace {

static_assert(sizeof(TVekraKeys) == kVekraKeyTableNamesAt - kVekraKeyTableKeysAt);
static_assert(sizeof(TVekraKeyAdds) == kVekraKeyTableSize - kVekraKeyTableNamesAt);

constexpr const char* kOwnEquipmentFlag = "\"Инициализировать только своё оборудование\"";
constexpr std::int32_t kControllerType = 164;
constexpr std::int32_t kTrackerType = 159;
constexpr std::int32_t kEraseKeysEvent = 202;
constexpr std::int32_t kMixorSetParam = 261;

std::int32_t ControllerBodyInt(const TRequestContext& Ctx, std::int32_t At) {
  std::int32_t v = 0;
  std::memcpy(&v, Ctx.Body + At, 4);
  return v;
}

// The two values most requests carry; a missing one reads 0.
struct TDeviceRequest {
  std::int32_t Id = 0;
  std::int32_t Param = 0;
};

TDeviceRequest DeviceRequest(const TRequestContext& Ctx) {
  TDeviceRequest r;
  if (Ctx.Len >= 4) r.Id = ControllerBodyInt(Ctx, 0);
  if (Ctx.Len >= 8) r.Param = ControllerBodyInt(Ctx, 4);
  return r;
}

void AnswerControllerBusy(const TRequestContext& Ctx, std::int32_t Id, const std::string& Msg) {
  SendXmlDataToClientByLink(
      "<ControllerBusy><Id>" + std::to_string(Id) + "</Id>" + Msg + "</ControllerBusy>", Ctx.Handler.LRHR.link, false);
}

bool IsRetrRequest(std::int16_t Code) { return Code == crrSetRetrList || Code == crrGetRetrList; }

bool ChecksInitialised(std::int16_t Code) { return Code == crrControllerLoad || IsRetrRequest(Code); }

bool ChecksBusy(std::int16_t Code) { return Code != crrBSSSetTime && Code != crrBSSGetTime; }

void StartControllerJob(TRequestContext& Ctx, const TDeviceRequest& R) {
  const std::int16_t code = Ctx.msg.kod;
  const bool device = IsRetrRequest(code);
  if (ChecksInitialised(code)) {
    TkrnObjCh* objects = kc.load();
    if (objects == nullptr || !objects->Get_IsInitializedFlag(R.Id)) {
      AnswerControllerBusy(Ctx, R.Id,
                           std::string(device ? "<Msg>Устройство не инициализировано, т.к. установлен флаг "
                                              : "<Msg>Контроллер не инициализирован, т.к. установлен флаг ") +
                               kOwnEquipmentFlag + "</Msg>");
      return;
    }
  }
  if (ChecksBusy(code)) {
    std::int32_t state = 0;
    std::string user;
    if (GetListItemById(R.Id, state, user)) {
      AnswerControllerBusy(Ctx, R.Id,
                           std::string(device ? "<Msg>Устройство занято пользователем(" : "<Msg>Контроллер занят пользователем(") +
                               user + ")</Msg>");
      return;
    }
  }
  InitControllerThread(Ctx.Handler.Module(), Ctx.Handler.LRHR.link, R.Id, code, R.Param, "");
}

std::string ControllerPlace(std::int16_t Code) {
  return " --> ServerMessageHandler." + (IsRetrRequest(Code) ? std::string("crrXxxRetrList") : CorraCodeName(Code));
}

// The nearest controller above the device: a type-164 one, else a tracker of subtype 7,
// 10 or 14.
bool ControllerOf(std::int32_t DevId, const std::string& ThreadName, TKrnConfigTreeNodeRec2& Controller) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return false;
  PKrnConfigTreeNodeRec2 found = objects->Get_ForerunnerByType(DevId, kControllerType, ThreadName);
  for (const std::int32_t subtype : {7, 10, 14}) {
    if (found != nullptr) break;
    found = objects->Get_ForerunnerByTypeSubtype(DevId, kTrackerType, subtype, ThreadName);
  }
  return found != nullptr && objects->Get_ObjectById2(found->id, &Controller, ThreadName);
}

void SendVekraKeyTable(TRequestContext& Ctx, TDM_44& DM, std::int32_t DevId) {
  TVekraKeys keys{};
  TVekraKeyAdds names{};
  std::uint32_t hash = 0;
  const std::int32_t count = GetAllVekraKeys(DM, DevId, keys, hash, names);
  if (count < 0) return;
  std::array<std::uint8_t, kVekraKeyTableSize> table{};
  std::memcpy(table.data(), &DevId, 4);
  std::memcpy(table.data() + 4, &count, 4);
  std::memcpy(table.data() + 8, &hash, 4);
  std::memcpy(table.data() + kVekraKeyTableKeysAt, keys.data(), sizeof keys);
  std::memcpy(table.data() + kVekraKeyTableNamesAt, names.data(), sizeof names);
  SendBinDataToClientByLink(table.data(), crrVekraKeys, Ctx.Handler.LRHR.link, kVekraKeyTableSize, true);
}

}  // namespace

void ServeVekraKeys(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  TDM_44* dm = Ctx.Handler.Module();
  if (dm == nullptr) return;
  const std::int32_t devId = ControllerBodyInt(Ctx, 0);
  const std::int32_t kind = ControllerBodyInt(Ctx, 4);
  const std::uint64_t link = Ctx.Handler.LRHR.link;
  switch (kind) {
    case 0:
      SendVekraKeyTable(Ctx, *dm, devId);
      break;
    case 187: {
      const std::int32_t card = kc.load() != nullptr ? kc.load()->Get_CustIdByObjId(devId) : -1;
      dm->xLogEvent(devId, Ctx.Handler.US_op_id, kEraseKeysEvent, -1, 0x40100000, card, -1,
                    "Стереть ключи и коды в приборе");
      GetInit_Controller(devId, 10, crrLoadKeysIntoVekra, link, Ctx.Handler.US_Op_Login, dm, nullptr);
      break;
    }
    case 170:
      if (Ctx.Len >= 840) {
        const std::vector<std::uint8_t> keys(Ctx.Body + 8, Ctx.Body + Ctx.Len);
        GetInit_Controller(devId, 15, crrLoadKeysIntoVekra, link, Ctx.Handler.US_Op_Login, dm, &keys);
      }
      break;
    default:
      break;
  }
}

void ServeControllerJob(TRequestContext& Ctx) {
  const TDeviceRequest r = DeviceRequest(Ctx);
  try {
    StartControllerJob(Ctx, r);
  } catch (const std::exception& E) {
    KrnLogError(ControllerPlace(Ctx.msg.kod), E.what());
  }
}

void ServeSetSPIList(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t root = ControllerBodyInt(Ctx, 0);
  try {
    if (TSarnixMsgHandler* sarnix = SarnixMsgHandler.load()) sarnix->LoadRelaysTable(root);
  } catch (const std::exception& E) {
    KrnLogError(ControllerPlace(Ctx.msg.kod), E.what());
  }
}

void ServeReadDeviceId(TRequestContext& Ctx) { BodyHolds(Ctx, 4); }

void ServeReadTwoValues(TRequestContext& Ctx) { BodyHolds(Ctx, 8); }

void ServeRadioCommand(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t id = ControllerBodyInt(Ctx, 0);
  const std::int16_t code = Ctx.msg.kod;
  try {
    TSarnixMsgHandler* sarnix = SarnixMsgHandler.load();
    if (sarnix == nullptr) return;
    if (code == crrSetTypesSPIConfiguration)
      if (TDM_44* dm = Ctx.Handler.Module()) dm->xUpdateDeviceState(id, 104, 0, 104);
    TKrnEventHandlerRec cmd{};
    cmd.ComDevId = id;
    cmd.cmdCode = code == crrSetTypesSPIConfiguration    ? 32
                  : code == crrGetTypesSPIConfiguration  ? 33
                  : code == crrSetOnOffSPIConfiguration  ? 34
                                                         : 35;
    const bool built = sarnix->SarnixCmdBuilder(cmd);
    if (code != crrSetTypesSPIConfiguration || !built || Ctx.li.appType != 20) return;
    TCorraNetMessage& answer = Ctx.Handler.LRHR;
    answer.kod = code;
    answer.len = 4;
    std::memcpy(answer.buffer, &id, 4);
    Ctx.AnswerPending = true;
  } catch (const std::exception& E) {
    KrnLogError(ControllerPlace(code), E.what());
  }
}

void ServeTimeZoneUpload(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 2)) return;
  std::uint16_t number = 0;
  std::memcpy(&number, Ctx.Body, 2);
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  if (Ctx.msg.kod == crrDeleteTZByNcn)
    h.DelTZbyNCNFromAllDevices(number, h.NameThr());
  else
    h.AddTZbyNCNToAllDevices(number, h.Module(), h.NameThr());
}

void ServeSendKVDB(TRequestContext& Ctx) {
  if (TDM_44* dm = Ctx.Handler.Module()) xSendKVDB(*dm, Ctx.msg);
}

void ServeFullControllerLoad(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t devId = ControllerBodyInt(Ctx, 0);
  TKrnConfigTreeNodeRec2 controller{};
  if (!ControllerOf(devId, Ctx.Handler.NameThr(), controller) || controller.id <= 0) return;
  LoadControllerStep1(controller.id, devId, Ctx.Handler.LRHR.link, Ctx.Handler.Module(), Ctx.Handler.US_op_id);
}

void ServeLocalTableStatus(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  GetStatusControllerSKD(ControllerBodyInt(Ctx, 0), Ctx.Handler.Module());
}

void ServeHolidayUpload(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 2)) return;
  std::int16_t id = 0;
  std::memcpy(&id, Ctx.Body, 2);
  TCorraNetServerMsgHandler& h = Ctx.Handler;
  switch (Ctx.msg.kod) {
    case crrDeleteHolydayById:
      h.DeleteHolydayByIdFromAllDevices(id, h.NameThr());
      break;
    case crrAddHolydayById:
      h.AddHolydayByIdToAllDevices(id, h.Module(), h.NameThr());
      break;
    default:
      h.DeleteHolydayByIdFromAllDevices(id, "???");
      h.AddHolydayByIdToAllDevices(id, h.Module(), h.NameThr());
      break;
  }
}

void ServeContinueContrLoad(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  const std::int32_t a = ControllerBodyInt(Ctx, 0);
  const std::int32_t b = ControllerBodyInt(Ctx, 4);
  if (a > 0 && b > 0) LoadControllerStep2(Ctx.Handler, a, b);
}

void ServeGetControllerState(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t id = ControllerBodyInt(Ctx, 0);
  std::int32_t state = 0;
  std::string user;
  std::string xml = "<ControllerState><Id>" + std::to_string(id) + "</Id>";
  if (GetListItemById(id, state, user))
    xml += "<State>" + std::to_string(state) + "</State><User>" + user + "</User>";
  else
    xml += "<State>0</State><User></User>";
  SendXmlDataToClientByLink(xml + "</ControllerState>", Ctx.Handler.LRHR.link, false);
}

void ServeSetSkdParam(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  const std::int32_t devId = ControllerBodyInt(Ctx, 0);
  const std::int32_t number = ControllerBodyInt(Ctx, 4);
  // A negative parameter number names no parameter: its size is 0.
  std::int32_t size = 0;
  std::string name;
  if (number >= 0) size = KrnSkdParamName(static_cast<std::uint16_t>(number), name);
  TKrnConfigTreeNodeRec2 controller{};
  if (!ControllerOf(devId, Ctx.Handler.NameThr(), controller)) return;
  Ctx.Handler.IsNewStyleRVDevice =
      controller.objType == kTrackerType && IsTrackerSubtype8to14(controller.objType, controller.ObjSubtype);
  if (!Ctx.Handler.IsNewStyleRVDevice || controller.id <= 0) return;
  if (TMixorMsgHandler* mixor = MixorMsgHandler.load())
    mixor->AddMixorCmd(controller.id, devId, kMixorSetParam, number, size, "", 0, 0, 0, 0);
}

void ServeSetControllerParams(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  InitQardoSKD(ControllerBodyInt(Ctx, 0), Ctx.Handler.Module());
}

std::span<const TRequestCaseRow> ControllerCases() {
  static constexpr std::array<TRequestCaseRow, 32> kCases{{
      {crrVekraKeys, &ServeVekraKeys},
      {crrControllerLoad, &ServeControllerJob},
      {crrControllerStop, &ServeControllerJob},
      {crrControllerTest, &ServeControllerJob},
      {crrControllerRead, &ServeControllerJob},
      {crrBSSSetTime, &ServeControllerJob},
      {crrBSSGetTime, &ServeControllerJob},
      {crrSetSPIList, &ServeSetSPIList},
      {crrGetSPIList, &ServeReadDeviceId},
      {crrSetTypesSPIConfiguration, &ServeRadioCommand},
      {crrGetTypesSPIConfiguration, &ServeRadioCommand},
      {crrSetRetrList, &ServeControllerJob},
      {crrGetRetrList, &ServeControllerJob},
      {crrSetOnOffSPIConfiguration, &ServeRadioCommand},
      {crrGetOnOffSPIConfiguration, &ServeRadioCommand},
      {crrBSLoad, &ServeControllerJob},
      {crrBSStop, &ServeControllerJob},
      {crrBSTest, &ServeControllerJob},
      {crrBSRead, &ServeControllerJob},
      {crrDeleteTZByNcn, &ServeTimeZoneUpload},
      {crrAddTZByNcn, &ServeTimeZoneUpload},
      {crrSendKVDB, &ServeSendKVDB},
      {crrFullControllerLoad, &ServeFullControllerLoad},
      {crrLocalTableStatus, &ServeLocalTableStatus},
      {crrDeleteHolydayById, &ServeHolidayUpload},
      {crrAddHolydayById, &ServeHolidayUpload},
      {crrReplaceHolydayById, &ServeHolidayUpload},
      {crrContinueContrLoad, &ServeContinueContrLoad},
      {crrGetControllerState, &ServeGetControllerState},
      {crrSetSkdParam, &ServeSetSkdParam},
      {crrSetControllerParams, &ServeSetControllerParams},
      {crrLoadKeysIntoVekra, &ServeReadTwoValues},
  }};
  return kCases;
}

}  // namespace qardoa::krn

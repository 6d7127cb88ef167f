// Codes 182 to 185 and 187 to 190: the position of a mobile device answered to the web
// service, fire danger as an object trouble, technical loops and a key holder's loop check.
#include "kernel/interpreter/location_loop_messages.h"

#include <cstdint>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "framework/kernelsvc/xml_utils.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/access_checks.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/command_records.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/webclient/wardex_location.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLocationCommand = 183;
constexpr std::int32_t kOperatorAnswerEvent = 1280;
constexpr std::int32_t kLoopCheckEvent = 688;
constexpr std::int32_t kAddressString = 100;
constexpr std::int32_t kSensorTroublePot = 14;
constexpr std::int32_t kLoopCheckPot = 8;
constexpr std::uint8_t kAlarmTechLoop = 0x01;

void WriteEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, false, 0); }
void QueueEvent(TMHFrame& F) { xLogMHREvent(F, F.MHR, F.EvText, F.DM, true, 0); }

std::string AddInfoText(const TKrnMsgHandlerRec& MHR) { return MHR.AddInfo ? *MHR.AddInfo : std::string(); }

// The text the loop (or device) has configured for the key, in the frame's spare text that
// AddInfo points to.
void SetAddInfo(TMHFrame& F, const std::string& Text) {
  F.SpareInfo = Text;
  F.MHR.AddInfo = &F.SpareInfo;
}

std::string ConfiguredText(std::int32_t Target, const char* Key) {
  TkrnObjCh* cache = kc.load();
  return cache ? cache->Strings_GetStringXMLParamByID(Target, Key, 1) : std::string();
}

bool IsAlarmTechLoop(const TMHFrame& F, std::int32_t LoopId) {
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, LoopId);
  return node != nullptr && (node->ObjInfo.LayoutA.RFU_byte & kAlarmTechLoop) != 0;
}

std::uint32_t LogTechLoopEvent(TMHFrame& F, std::int32_t Target) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint32_t id = F.DM.xLogEvent(Target, GetEvUserId(F), mhr.EventCode, mhr.MsgId, mhr.EventClass,
                                          mhr.cust_id, -1, F.EvText);
  ++mhr.LoggedEventCount;
  return id;
}

// The position and its time in the device's node.
void StorePosition(std::int32_t DeviceId, const TVurERA_Location& Location, TDateTime Time) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  const SyncWriteGuard guard(cache->Store().Lock());
  const PKrnConfigTreeNodeRec2 node = cache->iGet_ObjectById(DeviceId);
  if (node == nullptr) return;
  node->ObjInfo.GPSDATA.Latitude = Location.fLatitude;
  node->ObjInfo.GPSDATA.Longitude = Location.fLongitude;
  node->ObjInfo.GPSDATA.DT_LatLon = Time;
}

std::string GoodLocation(TMHFrame& F, const TVurERA_Location& Location) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 198;
  mhr.EventClass = 0x40000;
  F.EvText = Format("%.6f, %.6f", Location.fLatitude, Location.fLongitude);
  if (mhr.MsgId != 0) QueueEvent(F);
  if (!Location.fAddress.empty()) {
    F.EvText = Location.fAddress;
    if (TkrnObjCh* cache = kc.load()) cache->Strings_AddString(mhr.OP_id, kAddressString, Location.fAddress);
    mhr.EventCode = 199;
    if (mhr.MsgId != 0) QueueEvent(F);
  }
  // Whole seconds: the milliseconds of the time stamp are dropped.
  const TDateTime time = KrnUTCToLocal(UnixToDateTime(Location.fTimestamp / 1000));
  StorePosition(mhr.OP_id, Location, time);
  WardexLocationReply(mhr.MsgId, Location.fAddress, Location.fLatitude, Location.fLongitude, time,
                      Location.fBearing, Location.fSpeed, Location.fAccuracy);
  return LocationXml(Location);
}

}  // namespace

std::string LocationErrorText(std::int32_t Code) {
  switch (Code) {
    case -5: return "Местоположение не определено";
    case -1: return "Неизвестная ошибка";
    case 4: return "Отключена служба определения местоположения";
    case 5: return "Приложению недостаточно прав для определения местоположения";
    case 6: return "Пользователь запретил запрос местоположения с ПЦН";
    case 7: return "Превышено время ожидания";
    default: return "Неизвестная ошибка(" + std::to_string(Code) + ")";
  }
}

std::string LocationXml(const TVurERA_Location& Location) {
  std::string xml = Format("<LATITUDE>%.6f</LATITUDE><LONGITUDE>%.6f</LONGITUDE>", Location.fLatitude,
                           Location.fLongitude);
  if (!Location.fAddress.empty()) xml += "<ADDRESS>" + kxml::XmlEscape(Location.fAddress) + "</ADDRESS>";
  return "<LOCATION>" + xml + "</LOCATION>";
}

// Code 182: AER points to the location record the mobile-device channel decoded, or is
// null when the answer carried none.
TMHEnd pmGotDeviceLocation(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  bool ok = mhr.MHExResult == 1;
  const auto* location = static_cast<const TVurERA_Location*>(mhr.AER);
  std::string xml;
  if (!ok) {
    F.EvText = LocationErrorText(mhr.MHExResult);
    mhr.EventCode = 720;
    mhr.EventClass = 0x42000;
    WardexLocationFailReply(mhr.MsgId, mhr.MHExResult);
  } else if (location != nullptr) {
    xml = GoodLocation(F, *location);
  } else {
    ok = false;
    mhr.MHResult = -1;
    F.EvText = "Получены некорректные данные";
    mhr.EventCode = 720;
    mhr.EventClass = 0x42000;
    WardexLocationFailReply(mhr.MsgId, -1);
  }
  if (!ok) QueueEvent(F);
  if (TCockedEventHandler* cocked = KrnCockedEvents.load())
    cocked->DropCockedEventByCustIdAECMDCodes(mhr.cust_id, kOperatorAnswerEvent, kLocationCommand);
  SendActionResultToClients(mhr.cust_id, -1, -1, ok, "", ok ? xml : F.EvText, kLocationCommand, 0, 0);
  return TMHEnd::Finish;
}

// Code 183.
TMHEnd pmFireDangerAsTrouble(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const std::string info = AddInfoText(mhr);
  if (mhr.IsShifted) {
    mhr.EventClass = 0x40000;
    mhr.EventCode = 75;
    if (!info.empty()) F.EvText = info;
  } else {
    mhr.EventClass = 0x44000;
    mhr.EventCode = 76;
    F.EvText = "Внимание! Опасность пожара";
    if (!info.empty()) F.EvText += " (" + info + ")";
  }
  mhr.MHResult |= 0x30000;
  if (!PassesZoneGate(mhr, dm)) return TMHEnd::Stop;
  WriteEvent(F);
  const std::int32_t target = mhr.ShleifId > 0 ? mhr.ShleifId : mhr.OP_id;
  if (mhr.IsShifted) {
    if (const std::uint32_t alarm = xGetAlarmIdByOpIDAndTag(dm, target, kSensorTroublePot, 8, false))
      xRemoveAlarm(dm, alarm, false, 0, 0, false);
  } else {
    xSmartUpdateAlarmWithStatusTecCode(dm, target, mhr.cust_id, mhr.EventId, kSensorTroublePot, -1, 76, 0x80404,
                                       "xQardoMessageHandler");
  }
  return TMHEnd::Finish;
}

// Code 184.
TMHEnd pmTechLoopViolated(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 74;
  std::int32_t target = mhr.OP_id;
  if (mhr.ShleifId > 0) {
    if (IsAlarmTechLoop(F, mhr.ShleifId)) {
      mhr.EventCode = 72;
      target = mhr.ShleifId;
      F.DM.xUpdateDeviceState(mhr.ShleifId, 7, 135, 7);
    }
  }
  mhr.MHResult |= 0x30000;
  F.EvText = ConfiguredText(target, "MSG_OVER");
  mhr.EventId = LogTechLoopEvent(F, target);
  SetAddInfo(F, F.EvText);
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

// Code 185.
TMHEnd pmTechLoopNormal(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x41000;
  mhr.EventCode = 73;
  mhr.MHResult |= 0x30000;
  mhr.CanResetAlarm = false;
  std::int32_t target = mhr.OP_id;
  if (mhr.ShleifId > 0) {
    target = mhr.ShleifId;
    F.DM.xUpdateDeviceState(mhr.ShleifId, 2, 134, 2);
    mhr.CanResetAlarm = FrameNode(F, mhr.ShleifId) != nullptr && !IsAlarmTechLoop(F, mhr.ShleifId);
  }
  F.EvText = ConfiguredText(target, "MSG_NORMAL");
  mhr.EventId = LogTechLoopEvent(F, target);
  const std::int32_t asked = mhr.QueryCmdCode;
  if (mhr.IsOperatorCmdAnswer && (asked == 1 || asked == 200 || asked == 201)) mhr.CanResetAlarm = true;
  SetAddInfo(F, F.EvText);
  xExamineCustStatus3(mhr, F.DM, 0);
  if (mhr.IsOperatorCmdAnswer)
    SendActionResultToClients(mhr.cust_id, mhr.Cust_Status, mhr.Cust_StatusEx, true, "Параметр в норме", "", -1, 0,
                              0);
  return TMHEnd::Finish;
}

// Code 187.
TMHEnd pmLoopCheckFinished(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  xDropAlarm(F.DM, mhr.cust_id, mhr.OP_id, 0, kLoopCheckPot, false, 0, true);
  std::int32_t holder = -1;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  if (cocked != nullptr && cocked->DropCockedByAECODECustId2(mhr.cust_id, kLoopCheckEvent, 1, 1, 1, holder) == 1) {
    F.EvText.clear();
  } else {
    F.EvText = "Проверка уже завершена";
    holder = mhr.Cust_CurrentXoId;
  }
  F.DM.xLogEvent(mhr.OP_id, KrnAppObjId.load(), 246, mhr.MsgId, 0x2000, mhr.cust_id, holder, F.EvText);
  F.Result = 2;
  return TMHEnd::Finish;
}

// Code 188.
TMHEnd pmLoopCheck(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  TKrnEventHandlerRec cmd;
  KrnMHRToEHR(mhr, cmd);
  if (TkrnObjCh* cache = kc.load()) cmd.LUID = cache->Get_LUIDbyObjId(mhr.OP_id, true);
  cmd.cmdCode = 0;
  std::int32_t rights = 0;
  bool emergency = false;
  if (xIsZoneAccessGranted2(dm, mhr, rights, emergency, true)) {
    cmd.cmdCode = 191;
    mhr.EventClass = 0x41000;
    mhr.EventCode = 248;
    mhr.EventId = dm.xLogEvent(mhr.OP_id, GetEvUserId(F), 248, mhr.MsgId, 0x41000, mhr.cust_id,
                               mhr.Cust_CurrentXoId, F.EvText);
    ++mhr.LoggedEventCount;
    mhr.AlarmViewParam = 1;
    cmd.Cust_CurrentXoId = mhr.Cust_CurrentXoId;
    cmd.aeEventCode = kLoopCheckEvent;
    if (TCockedEventHandler* cocked = KrnCockedEvents.load()) cocked->AddCockedEvent(cmd, 300, 3, true);
    xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, kLoopCheckPot, mhr.MsgId, 248, 1, "");
  } else {
    cmd.cmdCode = 190;
    mhr.EventClass = 0x44000;
    mhr.EventCode = 247;
    F.EvText = "Неизвестный ХО";
    if (mhr.Cust_CurrentXoId < 1) {
      if (mhr.Cust_CurrentXoNum >= 1)
        F.EvText += "(XO №" + std::to_string(mhr.Cust_CurrentXoNum) + ")";
      else if (mhr.PINCode != 0)
        F.EvText += Format("(%.10x)", static_cast<std::uint64_t>(mhr.PINCode));
    }
    mhr.EventId = dm.xLogEvent(mhr.OP_id, GetEvUserId(F), 247, mhr.MsgId, 0x44000, mhr.cust_id,
                               mhr.Cust_CurrentXoId, F.EvText);
    ++mhr.LoggedEventCount;
  }
  Cmd78_Builder(cmd);
  F.Result = 2;
  return TMHEnd::Finish;
}

// Code 190: no event row here; the common tail takes EventCode for the operators' sound.
TMHEnd pmLoopActionFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.CanResetAlarm = false;
  switch (AerCodeValue(mhr) & 0xFF) {
    case 0x41: mhr.EventCode = 680; break;
    case 0x42: mhr.EventCode = 681; break;
    default: mhr.EventCode = 720; break;
  }
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn

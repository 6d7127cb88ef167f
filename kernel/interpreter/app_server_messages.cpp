// Codes 333 to 339, 341 and 399: device and application messages, the work log, the server
// connection, the loops' physical states and prepared events.
#include "kernel/interpreter/app_server_messages.h"

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/device_texts.h"
#include "kernel/types/event_codes.h"
#include "kernel/webclient/wardex_loop_states.h"

namespace qardoa::krn {

namespace {
// The helpers live in a namespace of their own: the batched build puts several handler
// files into one unit.
namespace app_server {

constexpr std::int32_t kServerPot = 13;
constexpr std::int32_t kLogAlarmTag = 255;
constexpr std::int32_t kLogAlarmView = (kLogAlarmTag << 16) | 0x404;
constexpr std::int32_t kDropAlarmRequest = 7;
constexpr std::int32_t kAlarmEventRequest = 1;
constexpr std::uint16_t kWebServiceApp = 27;
constexpr std::int16_t kLoopStatesAnswer = 1185;
constexpr std::int32_t kLoopStatesCommand = 196;
constexpr std::int32_t kStateAbsent = 14;

std::string AddInfoText(const TKrnMsgHandlerRec& MHR) { return MHR.AddInfo ? *MHR.AddInfo : std::string(); }

void WriteEvent(TMHFrame& F, const std::string& Text) { xLogMHREvent(F, F.MHR, Text, F.DM, false, 0); }
void QueueEvent(TMHFrame& F, const std::string& Text) { xLogMHREvent(F, F.MHR, Text, F.DM, true, 0); }

// The user of the server connection events: the kernel, or the connection device itself.
std::int32_t ServerUser(const TKrnMsgHandlerRec& MHR) {
  return MHR.ComDevType == 177 && MHR.ComDevSubtype == 4 ? MHR.ComDevId : KrnAppObjId.load();
}

void SetServerStates(const TKrnMsgHandlerRec& MHR, std::int32_t HwState) {
  if (TkrnObjCh* cache = kc.load()) cache->Set_ObjectStates(MHR.OP_id, 0, 0, HwState);
}

TMHEnd AppSession(TMHFrame& F, std::int32_t Code, std::uint32_t Class) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = Code;
  mhr.EventClass = Class;
  WriteEvent(F, AddInfoText(mhr));
  if (F.DM.xGetCustInfo2(mhr)) xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

TMHEnd ServerLinkRestored(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x41000;
  mhr.EventCode = 300;
  const std::int32_t user = ServerUser(mhr);
  const std::string info = AddInfoText(mhr);
  SetServerStates(mhr, 104);
  if (mhr.UseQueue) {
    KrnQueueLogEvent(mhr.OP_id, user, 300, -1, 0x41000, -1, -1, info, 0, 0);
    KrnQueueQueryByCode("<OBJ_ID>" + std::to_string(mhr.OP_id) + "</OBJ_ID><GlassId>" + std::to_string(kServerPot) +
                            "</GlassId><AlarmId>0</AlarmId><CustId>-1</CustId>",
                        kDropAlarmRequest, 0);
    return TMHEnd::Finish;
  }
  const std::uint32_t alarm = xGetAlarmIdByOpID(dm, mhr.OP_id, kServerPot);
  if (alarm != 0 || (mhr.OPType == 159 && mhr.OPSubtype == 16))
    dm.xLogEvent(mhr.OP_id, user, 300, -1, 0x41000, -1, -1, info);
  if (alarm != 0) xRemoveAlarm(dm, alarm, false, 0, 0, false);
  return TMHEnd::Finish;
}

// A loss raises the server alarm once: while one stands a repeated loss writes nothing,
// unless the channel marked the record for the alarm update.
TMHEnd ServerLinkFailed(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  mhr.EventClass = 0x44000;
  mhr.EventCode = 301;
  const std::int32_t user = ServerUser(mhr);
  const std::string info = AddInfoText(mhr);
  SetServerStates(mhr, 105);
  if (!mhr.SmartUpdateAlarmIsPresent && xGetAlarmIdByOpID(dm, mhr.OP_id, kServerPot) != 0) return TMHEnd::Finish;
  if (mhr.UseQueue) {
    KrnQueueQueryByCode(
        CreateXMLforSmartUpdateAlarm(mhr.OP_id, user, 301, -1, 0x44000, -1, -1, kServerPot, 4, info),
        kAlarmEventRequest, 0);
    return TMHEnd::Finish;
  }
  const std::uint32_t event = dm.xLogEvent(mhr.OP_id, user, 301, -1, 0x44000, -1, -1, info);
  xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, -1, event, kServerPot, -1, 301, 4, "");
  return TMHEnd::Finish;
}

TMHEnd GotLoopPhysicalStates(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  std::string* const addInfo = mhr.AddInfo;
  mhr.EventCode = 566;
  const std::int32_t card = mhr.cust_id;
  std::vector<TLoopPhysStateRec> states = DecodeLoopPhysStates(mhr.buf256);
  for (std::size_t i = 0; i < states.size(); ++i) {
    TLoopPhysStateRec& loop = states[i];
    const auto number = static_cast<std::int32_t>(i + 1);
    loop.ZoneId = cache ? cache->GetZorviZoneByNum2(mhr.OP_id, number) : -1;
    mhr.ShleifId = loop.ZoneId;
    if (loop.State == kStateAbsent) continue;
    mhr.EventClass = loop.State == 2 ? 0x41000 : 0x44000;
    if (mhr.ShleifId >= 1) {
      F.SpareInfo.clear();
      mhr.EventCode = KrnLoopStateToEvent(loop.State, F.SpareInfo);
      mhr.AddInfo = &F.SpareInfo;
      mhr.cust_id = cache ? cache->Get_CustIdByObjId(mhr.ShleifId) : mhr.cust_id;
      WriteEvent(F, F.SpareInfo);
    }
    mhr.ShleifId = -1;
  }
  // The frame's text dies with the call; the record keeps the text it came with.
  mhr.AddInfo = addInfo;
  mhr.EventClass = 0x40000;
  const std::string text = "Получены состояния шлейфов";
  if (mhr.AppCode == kWebServiceApp) {
    SendLoopStatesToWebClient(mhr.Head, states);
  } else if (mhr.AppLink != 0) {
    SendActionResultToClients(card, -1, -1, AllLoopsNormal(states), "", text, kLoopStatesCommand, 0, mhr.AppLink);
    const std::vector<std::uint8_t> block = LoopPhysStatesBlock(mhr.OP_id, card, states);
    SendBinDataToClientByLink(block.data(), kLoopStatesAnswer, mhr.AppLink, static_cast<std::int32_t>(block.size()),
                              true);
  }
  return TMHEnd::Finish;
}

void PutLE32(std::vector<std::uint8_t>& Out, std::int32_t Value) {
  const auto v = static_cast<std::uint32_t>(Value);
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace app_server
}  // namespace

std::vector<TLoopPhysStateRec> DecodeLoopPhysStates(const std::array<std::uint8_t, 256>& Buf) {
  // Byte 0 counts at most 255 bytes, all inside the buffer.
  const std::size_t n = Buf[0];
  std::vector<TLoopPhysStateRec> states;
  states.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = Buf[1 + i];
    states.push_back({0, b & 0x0F});
    states.push_back({0, b >> 4});
  }
  return states;
}

bool AllLoopsNormal(const std::vector<TLoopPhysStateRec>& States) {
  for (const TLoopPhysStateRec& s : States)
    if (s.State != 2 && s.State != app_server::kStateAbsent) return false;
  return true;
}

std::vector<std::uint8_t> LoopPhysStatesBlock(std::int32_t DeviceId, std::int32_t CardId,
                                              const std::vector<TLoopPhysStateRec>& States) {
  std::vector<std::uint8_t> block;
  block.reserve(12 + 8 * States.size());
  app_server::PutLE32(block, DeviceId);
  app_server::PutLE32(block, CardId);
  app_server::PutLE32(block, static_cast<std::int32_t>(States.size()));
  for (const TLoopPhysStateRec& s : States) {
    app_server::PutLE32(block, s.ZoneId);
    app_server::PutLE32(block, s.State);
  }
  return block;
}

std::string PreparedEventTermText(std::int32_t EventCode, const std::string& AddInfo) {
  return KrnEventCodeToStr(EventCode) + " " + AddInfo;
}

// Code 333.
TMHEnd pmGotDeviceMessage(TMHFrame& F) {
  F.MHR.EventCode = 482;
  F.MHR.EventClass = 0x40000;
  app_server::QueueEvent(F, app_server::AddInfoText(F.MHR));
  return TMHEnd::Finish;
}

TMHEnd pmAppStartedByUser(TMHFrame& F) { return app_server::AppSession(F, 2025, 0x41000); }
TMHEnd pmAppClosedByUser(TMHFrame& F) { return app_server::AppSession(F, 2026, 0x44000); }

// Code 336: the alarm belongs to the communicating device, tagged so that 337 finds it.
TMHEnd pmLogWritingStopped(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 2027;
  mhr.EventClass = 0x44000;
  app_server::WriteEvent(F, app_server::AddInfoText(mhr));
  xSmartUpdateAlarmWithStatusTecCode(F.DM, mhr.ComDevId, mhr.cust_id, mhr.EventId, app_server::kServerPot, -1, 2027,
                                     app_server::kLogAlarmView, "xQardoMessageHandler");
  return TMHEnd::Finish;
}

// Code 337.
TMHEnd pmLogWritingRestored(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 2028;
  mhr.EventClass = 0x41000;
  app_server::WriteEvent(F, app_server::AddInfoText(mhr));
  xRmTaggedAlaByObjIdFromSpecPot(F.DM, mhr.ComDevId, app_server::kServerPot, app_server::kLogAlarmTag, false, false);
  return TMHEnd::Finish;
}

TMHEnd pmServerLinkRestored(TMHFrame& F) { return app_server::ServerLinkRestored(F); }
TMHEnd pmServerLinkFailed(TMHFrame& F) { return app_server::ServerLinkFailed(F); }
TMHEnd pmGotLoopPhysicalStates(TMHFrame& F) { return app_server::GotLoopPhysicalStates(F); }

// Code 399: the channel set the event's code and class.
TMHEnd pmApplicationMessage(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::string info = app_server::AddInfoText(mhr);
  app_server::QueueEvent(F, info);
  if (mhr.SpecMode == 256) {
    TkrnObjCh* cache = kc.load();
    DoUpdateRARMTermInfo(cache ? cache->Get_LabelByObjId(mhr.OP_id) : std::string(),
                         PreparedEventTermText(mhr.EventCode, info), mhr.OP_id, 0, false, kNoLink32);
  }
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn

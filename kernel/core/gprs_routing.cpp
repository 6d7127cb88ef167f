#include "kernel/core/gprs_routing.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <span>

#include "framework/config/config.h"
#include "framework/system/qardoa_app.h"
#include "framework/text/code_page.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/gprs/gprs_sender.h"
#include "kernel/gprs/gps_msg_handler.h"
#include "kernel/intake/device_channels.h"
#include "kernel/intake/state_updates.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/client_msg_handler.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"

namespace qardoa::krn {

namespace {

// Fields of the packed device settings that other threads read while a channel clears
// them: written whole where their place allows it. Offset is the field's place in ObjInfo.
template <class T>
void StoreInfoField(TKrnObjInfo2& Info, std::size_t Offset, T Value) noexcept {
  unsigned char* place = reinterpret_cast<unsigned char*>(&Info) + Offset;
  if (reinterpret_cast<std::uintptr_t>(place) % alignof(T) == 0) {
    std::atomic_ref<T>(*reinterpret_cast<T*>(place)).store(Value, std::memory_order_relaxed);
  } else {
    std::memcpy(place, &Value, sizeof(T));
  }
}

template <class T>
T LoadInfoField(const TKrnObjInfo2& Info, std::size_t Offset) noexcept {
  const unsigned char* place = reinterpret_cast<const unsigned char*>(&Info) + Offset;
  if (reinterpret_cast<std::uintptr_t>(place) % alignof(T) == 0) {
    return std::atomic_ref<T>(*const_cast<T*>(reinterpret_cast<const T*>(place))).load(std::memory_order_relaxed);
  }
  T value;
  std::memcpy(&value, place, sizeof(T));
  return value;
}

constexpr std::size_t kGpsAt = offsetof(TKrnObjInfo2, GPSSettings);
constexpr std::size_t kLayoutAt = offsetof(TKrnObjInfo2, LayoutA);
constexpr std::size_t kWorkModeAt = kGpsAt + offsetof(TKrnGPSSetting, WorkMode);
constexpr std::size_t kGpsLinkAt = kGpsAt + offsetof(TKrnGPSSetting, Link);
constexpr std::size_t kLogModeAt = kGpsAt + offsetof(TKrnGPSSetting, LOGDATA_Mode);
constexpr std::size_t kLogLinkAt = kGpsAt + offsetof(TKrnGPSSetting, LOGDATA_Link);
constexpr std::size_t kLogParamsAt = kGpsAt + offsetof(TKrnGPSSetting, LOGDATA_Params);
constexpr std::size_t kLogStartAt = kGpsAt + offsetof(TKrnGPSSetting, LOGDATA_StartDT);
constexpr std::size_t kLogEndAt = kGpsAt + offsetof(TKrnGPSSetting, LOGDATA_EndDT);
constexpr std::size_t kCmdIdAt = offsetof(TKrnObjInfo2, CmdId);
constexpr std::size_t kIpAt = offsetof(TKrnObjInfo2, IPaddress);
constexpr std::size_t kRemotePortAt = kLayoutAt + offsetof(TKrnObjInfo2LayoutA, RemotePort);

bool TransfengineEnabled() {
  TConfig* config = QardoApp::Config();
  const auto* settings = config != nullptr ? dynamic_cast<const TCfg*>(config->Cfg()) : nullptr;
  return settings != nullptr ? settings->MPOEnableTransfengine() : TCfg().MPOEnableTransfengine();
}

// Hands the packet to the kernel that serves the unit; true when the unit is behind such
// a proxy, whether or not anything could be sent.
bool SendThroughKernelLink(const TKrnObjNode& Unit) {
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 parent = cache != nullptr ? cache->Get_ObjectById(Unit.parID, "KrnSendGprsPacket") : nullptr;
  if (parent == nullptr || parent->objType != 176 || parent->ObjSubtype != 2) return false;
  const std::int32_t workMode = LoadInfoField<std::int32_t>(parent->ObjInfo, kWorkModeAt);
  return workMode == 1 || workMode == 3;
}

void SendToKernelLink(const TKrnObjNode& Unit, const std::string& Packet) {
  TkrnObjCh* cache = kc.load();
  const PKrnConfigTreeNodeRec2 parent = cache->Get_ObjectById(Unit.parID, "KrnSendGprsPacket");
  if (parent == nullptr) return;
  const auto link = static_cast<std::uint64_t>(LoadInfoField<std::int64_t>(parent->ObjInfo, kGpsLinkAt));
  if (link == 0) return;
  auto msg = std::make_unique<TCorraNetMessage>();
  if (!MakeGprsPacketForKernel(parent->ObjInfo.GPSDATA.GPSID.GetValue(), Packet, *msg)) return;
  ClientSendMsg2(link, *msg);
}

void ChooseGprsRoad(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags, std::int32_t Mode,
                    bool Use011, bool ConnChanged) {
  TQZEPHGPRSSender* sender = KrnQZEPHGPRSSender.load();
  if (sender == nullptr || (Mode != 0 && Use011)) {
    TKrnNetnodeMessageHandler* netnode = KrnNetnodeMsgHandler.load();
    if (Mode != 0 && netnode != nullptr) netnode->AddGPRSPacket(ObjId, Packet, Flags, ConnChanged);
    return;
  }
  if (Use011) {
    sender->AddGPRSPacket_011(ObjId, Packet, Flags);
  } else {
    sender->AddGPRSPacket(ObjId, Packet);
  }
}

}  // namespace

bool MakeGprsPacketForKernel(const std::string& GpsId, const std::string& Packet, TCorraNetMessage& Msg) {
  const std::string bytes = EncodeText("<PUID>" + GpsId + "</PUID>" + Packet, KernelCodePage());
  std::int32_t length = 0;
  if (!CompressStr2Buf(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       std::span(Msg.buffer), length, clFastest)) {
    return false;
  }
  Msg.kod = kGprsPacketForKernelCode;
  Msg.len = length;
  return true;
}

void KrnSendGprsPacket(std::int32_t ObjId, const std::string& Packet, std::int32_t Flags, std::int32_t ConMode) {
  // Only the two connection modes exist; a packet for any other is not sent anywhere.
  if (ConMode != 0 && ConMode != 1 && ConMode != 2) return;
  std::int32_t mode = ConMode;
  bool use011 = (Flags & kGprsFlag011) != 0;
  bool changed = false;
  try {
    TkrnObjCh* cache = kc.load();
    const PKrnConfigTreeNodeRec2 unit = cache != nullptr ? cache->Get_ObjectById(ObjId, "KrnSendGprsPacket") : nullptr;
    if (unit != nullptr) {
      use011 = use011 || IsDevSubtypeGroup412(unit->objType, unit->ObjSubtype, true);
      std::uint8_t& stored = unit->ObjInfo.LayoutA.GPRS_ConMode;
      if (ConMode != 0) {
        if (NodeLoad(stored) == ConMode) {
          changed = NodeLoad(unit->Socket.dt) == 0;
        } else {
          NodeStore(stored, static_cast<std::uint8_t>(ConMode));
          changed = true;
        }
      } else {
        mode = NodeLoad(stored);
        if (SendThroughKernelLink(*unit)) {
          SendToKernelLink(*unit, Packet);
          return;
        }
      }
    }
  } catch (const std::exception& e) {
    KrnLogError("KrnSendGprsPacket", e.what());
  }
  ChooseGprsRoad(ObjId, Packet, Flags, mode, use011, changed);
}

std::string GprsDisconnectPollText(const TKrnObjNode& Node) {
  return "<teccode>800</teccode><id>" + std::to_string(Node.id) + "</id><com>" +
         std::to_string(Node.ObjInfo.GPSDATA.IdxLast) + "</com><command>2</command><phone>" +
         Node.ObjInfo.GetGPSPhone() + "</phone><AddInfo>Автоматический опрос после разрыва GPRS</AddInfo>";
}

void StopBlackBoxLogMode(PKrnConfigTreeNodeRec2 Node) {
  try {
    if (Node == nullptr || Node->objType != 169) return;
    TKrnObjInfo2& info = Node->ObjInfo;
    if (LoadInfoField<std::int16_t>(info, kLogModeAt) <= 0) return;
    StoreInfoField(info, kLogModeAt, std::int16_t{0});
    StoreInfoField(info, kLogLinkAt, std::int32_t{0});
    StoreInfoField(info, kLogParamsAt, std::int32_t{0});
    StoreInfoField(info, kLogStartAt, TDateTime{0});
    StoreInfoField(info, kLogEndAt, TDateTime{0});
    SendXmlDataToClientsByObjId2("<GPRS>GPRS = Принудительно завершен режим работы Иксол с ЧЯ.</GPRS><GPS>" +
                                     Node->ObjInfo.GPSDATA.GPSID.GetValue() + "</GPS><LOGDATAREGIME>0</LOGDATAREGIME>",
                                 Node->id, kVehicleProgramId, false);
  } catch (const std::exception&) {
    // The mode ends with the next unit message anyway; nothing to report here.
  }
}

namespace {

void ClearGprsConnection(TKrnObjNode& Node) {
  NodeStore(Node.Socket.dt, TDateTime{0});
  NodeStore(Node.Socket.Send, TDateTime{0});
  StoreInfoField(Node.ObjInfo, kCmdIdAt, std::int32_t{0});
  StoreInfoField(Node.ObjInfo, kIpAt, std::uint32_t{0});
  StoreInfoField(Node.ObjInfo, kRemotePortAt, std::int32_t{0});
  NodeStore(Node.Socket.addr64, std::int64_t{-1});
}

void VehicleUnitDisconnected(TKrnObjNode& Node, const std::string& Text, TDM_44* DM) {
  SendXmlDataToClientsByObjId2(Text, Node.id, kVehicleProgramId, false);
  SendXmlDataToClientsByAcCode2(Text, 18, 0);
  if (TransfengineEnabled()) {
    SendXmlDataToClientsByObjId2("<PUID_GPRS_OFF>" + Node.ObjInfo.GPSDATA.GPSID.GetValue() + "</PUID_GPRS_OFF>",
                                 Node.id, kKernelLinkAppCode, false);
  }
  StopBlackBoxLogMode(&Node);
  const bool wantsPoll = Node.ObjSubtype == 2 && parSendYxol_03_SMS_OnGPRS_Disconnect.load() &&
                         (NodeLoad(Node.State) == 2 || Node.ObjInfo.GPSSettings.ShowInputsStates);
  if (!wantsPoll) return;
  TKrnGPSMessageHandler* handler = KrnGPSMsgHandler.load();
  if (handler == nullptr) return;
  if (DM != nullptr) DM->xUpdateDeviceState(Node.id, -1, -1, 4);
  handler->AddMsg(300, 0, GprsDisconnectPollText(Node), "Kernel By Test", -1);
}

}  // namespace

void EventGPRS_Disconnect(PKrnConfigTreeNodeRec2 Node, TDM_44* DM) {
  if (Node == nullptr) return;
  try {
    ClearGprsConnection(*Node);
    const std::string text = "<GPRS_OFF>" + std::to_string(Node->id) + "</GPRS_OFF>";
    if (Node->objType == 169) {
      VehicleUnitDisconnected(*Node, text, DM);
    } else if (Node->objType == 157) {
      // The address and port were cleared above, so the notice carries none.
      const auto address = static_cast<std::int64_t>(LoadInfoField<std::uint32_t>(Node->ObjInfo, kIpAt)) |
                           (static_cast<std::int64_t>(LoadInfoField<std::int32_t>(Node->ObjInfo, kRemotePortAt)) << 32);
      SendDeviceModeChangedEvent(Node->id, Node->cust_id, 2, 4, address);
    } else {
      SendXmlDataToClients2(text, true);
    }
    PushObjStateUpdate(Node->id, 0);
  } catch (const std::exception& e) {
    KrnLogError("EventGPRS_Disconnect", e.what());
  }
}

}  // namespace qardoa::krn

#include "kernel/hardware/controller_services.h"

#include <cstring>
#include <memory>

#include "kernel/channels/controller_jobs.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_state.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/intake/command_builders.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/corra_messages.h"
#include "kernel/types/link_info.h"
#include "kernel/types/link_registry.h"
#include "kernel/vehicles/kv_database_file.h"
#include "kernel/types/command_records.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kKeysThread = "krn_Hw";
constexpr std::size_t kKeyPacket = 384;

bool SendKeyCommand(const TKrnConfigTreeNodeRec2& Node, std::int32_t Mode, TDM_44& DM) {
  std::vector<std::uint8_t> packet;
  const std::int32_t length = VekraKeyCommandData(Mode, packet);
  TKrnEventHandlerRec rec{};
  rec.OP_id = Node.id;
  rec.LUID = Node.LUID;
  if (!Cmd78_Builder(rec, DM, packet, "", length)) return false;
  return DM.xEnqueueRavixCmd(rec, static_cast<std::int32_t>(packet.size()), packet, false);
}

std::string EscapedUser(const std::string& User) {
  std::string out;
  for (const char c : User) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return XMLEscapeAngles(out);
}

void SendBusyAnswer(std::int32_t Id, std::uint64_t Link, const std::string& Msg) {
  SendXmlDataToClientByLink(
      "<ControllerBusy><Id>" + std::to_string(Id) + "</Id><Msg>" + Msg + "</Msg></ControllerBusy>", Link, false);
}

// False, with the busy answer to Link, while a job runs for the controller.
bool ControllerIsFree(std::int32_t Id, std::uint64_t Link) {
  std::int32_t status = 0;
  std::string user;
  if (!GetListItemById(Id, status, user)) return true;
  SendBusyAnswer(Id, Link, "Контроллер занят пользователем(" + EscapedUser(user) + ")");
  return false;
}

bool StartControllerJob(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                        const std::string& User, TDM_44* DM) {
  TControllerThread* job = nullptr;
  return InitControllerThread(job, DM, static_cast<std::int64_t>(Link), Id, Code, Mode, User);
}

}  // namespace

std::int32_t VekraKeyCommandData(std::int32_t Mode, std::vector<std::uint8_t>& Packet) {
  Packet.assign(kKeyPacket, 0);
  const std::uint16_t code = Mode == 5 ? 461 : 462;
  Packet[0] = static_cast<std::uint8_t>(code & 0xFF);
  Packet[1] = static_cast<std::uint8_t>(code >> 8);
  if (Mode == 5) return 2;
  Packet[2] = 3;
  return 3;
}

bool GetInit_Controller(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                        const std::string& User, TDM_44* DM) {
  return KrnGuarded("krn_Hw.GetInit_Controller", false, [&] {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    if (!cache->Get_IsInitializedFlag(Id)) {
      SendBusyAnswer(Id, Link,
                     "Контроллер не инициализирован, т.к. установлен флаг "
                     "\"Инициализировать только своё оборудование\"");
      return false;
    }
    if (!ControllerIsFree(Id, Link)) return false;
    return StartControllerJob(Id, Mode, Link, Code, User, DM);
  });
}

bool GetTest_Controller(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                        const std::string& User, TDM_44* DM) {
  return KrnGuarded("krn_Hw.GetTest_Controller(" + CorraCodeName(Code) + ")", false, [&] {
    if (!ControllerIsFree(Id, Link)) return false;
    return StartControllerJob(Id, Mode, Link, Code, User, DM);
  });
}

void GetVersion_Controller(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                           const std::string& User, TDM_44* DM) {
  KrnGuarded("krn_Hw.GetVersion_Controller", false,
             [&] { return StartControllerJob(Id, Mode, Link, Code, User, DM); });
}

bool GetClear_Controller(std::int32_t Id, std::uint64_t Link, TDM_44* DM) {
  return KrnGuarded("krn_Hw.GetClear_Controller", false, [&] {
    if (DM == nullptr) return false;
    auto msg = std::make_unique<TCorraNetMessage>();
    msg->kod = 0;
    msg->len = 4;
    std::memcpy(msg->buffer, &Id, 4);
    msg->link = Link;
    msg->pbuf = nullptr;
    xSendKVDB(*DM, *msg);
    return true;
  });
}

bool Load_TypeNaprLPP(std::int32_t Id, std::uint64_t, std::int32_t Code, TDM_44* DM) {
  return KrnGuarded("krn_Hw.Load_TypeNaprLPP", false, [&] {
    TSarnixMsgHandler* sarnix = SarnixMsgHandler.load();
    if (sarnix == nullptr) return true;
    if (Code == 32 && DM != nullptr) DM->xUpdateDeviceState(Id, 104, 0, 104);
    TKrnEventHandlerRec rec{};
    rec.ComDevId = Id;
    rec.cmdCode = Code;
    if (!sarnix->SarnixCmdBuilder(rec) || (Code != 32 && Code != 34)) return true;
    const std::int16_t message = Code == 32 ? crrSetTypesSPIConfiguration : crrSetOnOffSPIConfiguration;
    SendBufferDataToClientsByAcCodeEx2(&Id, 0, 4, message, 20);
    return true;
  });
}

std::string GetAddUserInfo(std::uint64_t Link) {
  try {
    TLinkInfo* info = nullptr;
    if (GetLinkInfoByHandle2(Link, info) < 0 || info == nullptr || info->LoadIsDisconnected()) return {};
    return info->GetHostName();
  } catch (const std::exception& E) {
    KrnLogError("krn_Hw.GetAddUserInfo", E.what());
    return KrnCompName.Get();
  }
}

bool GetInit_Controller(std::int32_t Id, std::int32_t Mode, std::int32_t Code, std::uint64_t Link,
                        const std::string& User, TDM_44* DM, const std::vector<std::uint8_t>* Buffer) {
  return KrnGuarded("krn_Hw.GetInit_Controller", false, [&] {
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (cache == nullptr || DM == nullptr || !cache->Get_ObjectById2(Id, &node, kKeysThread) || node.id != Id) return false;
    TVersion required;
    required.Init(2, 24, 83);
    if (!isVekraA(node.objType, node.ObjSubtype) || !HDeviceVersionInfo::Check(required, node.ObjInfo.GetHWVersion()))
      return false;
    if (Mode == 5 || Mode == 10) return SendKeyCommand(node, Mode, *DM);
    std::int32_t status = 0;
    std::string busyUser;
    if (GetListItemById(Id, status, busyUser)) return false;
    TControllerThread* job = nullptr;
    const auto link = static_cast<std::int64_t>(Link);
    if (Mode == 0) return StartControllerJob(Id, 0, Link, Code, User, DM);
    if (Mode == 15 && Buffer != nullptr) return InitControllerThread(job, DM, link, Id, Code, 15, User, Buffer);
    return false;
  });
}

}  // namespace qardoa::krn

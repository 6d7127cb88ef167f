#include "kernel/hardware/controller_services.h"

#include "kernel/channels/controller_jobs.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/intake/command_builders.h"
#include "kernel/objcache/obj_cache.h"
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
    std::string busyUser;
    if (FindControllerJob(Id, busyUser)) return false;
    if (Mode == 0) return InitControllerThread(DM, Link, Id, Code, 0, User, nullptr);
    if (Mode == 15 && Buffer != nullptr) return InitControllerThread(DM, Link, Id, Code, 15, User, Buffer);
    return false;
  });
}

}  // namespace qardoa::krn

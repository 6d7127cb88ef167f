#include "kernel/hardware/mixor_comm_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kernel/channels/mixor_handler.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/mixor_sarnix_addresses.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kTableThread = "krn_Hw";

// The table and its server port into the packet; false when the table does not fit.
bool FillTablePacket(std::int32_t Id, const TBA& Table, std::int32_t Length, std::int32_t Port,
                     TMixorPacketHandler& Packet) {
  if (Length < 0 || static_cast<std::size_t>(Length) > std::min(sizeof Packet.data, Table.size())) return false;
  Packet.ptype = 5;
  Packet.port = static_cast<std::uint16_t>(Port);
  Packet.len = static_cast<std::uint16_t>(Length);
  std::memcpy(Packet.data, Table.data(), static_cast<std::size_t>(Length));
  Packet.MHR.OP_id = Id;
  return true;
}

}  // namespace

bool DoLoadMixorCommTable(std::int32_t Id, bool EmptyTable) {
  return KrnGuarded("DoLoadMixorCommTable", false, [&] {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    TBA table{};
    std::int32_t length = 0;
    std::int32_t port = 0;
    bool ok = cache->Get_MixorCommTable(Id, table, length, port, EmptyTable, kTableThread);
    const auto packet = std::make_unique<TMixorPacketHandler>();
    ok = ok && FillTablePacket(Id, table, length, port, *packet);
    TMixorMsgHandler* mixor = MixorMsgHandler.load();
    ok = ok && mixor != nullptr && mixor->BuildAndSendMixorCmd(*packet) >= 0;
    if (ok) {
      cache->Set_ObjectStates(Id, 108, -1, 101);
    } else {
      cache->Set_ObjectStates(Id, 109, -1, 102);
      const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectById(Id, kTableThread);
      KrnLogInfo("!!! - Не загрузили \"" + (node != nullptr ? node->GetLABEL_() : std::string()) + "\".");
    }
    return ok;
  });
}

}  // namespace qardoa::krn

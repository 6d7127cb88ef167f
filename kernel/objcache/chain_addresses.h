// Chain addresses of the main device protocol family: the route from the base-station
// server down to a device, built from the tree for a command, and resolved back to the
// device (or the base station it passes) for an incoming message.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>

#include "kernel/objcache/object_node.h"
#include "kernel/types/device_records.h"

namespace qardoa::krn {

class TkrnObjCh;

// Result codes of the chain address lookups.
inline constexpr std::int32_t kChainNoDevice = -1;
inline constexpr std::int32_t kChainNoBaseStation = -103;
inline constexpr std::int32_t kChainEmpty = -105;
inline constexpr std::int32_t kChainNoServer = -108;

class TObjChainAddresses {
 public:
  explicit TObjChainAddresses(TkrnObjCh& Cache) : fCache(Cache) {}

  // Builds the device's chain address, stores it in the node and copies it to chain;
  // false with chain all zeros when no route applies.
  bool Get_DevChainAddress(std::int32_t DevId, addr_t& chain, std::string_view ThreadName);
  // 0 with the device in Ok_Id (-1 for route kinds not resolved here), or a result code.
  std::int32_t Get_DevOk_IdByBssIdAndChainAddress(std::int32_t Bss_Id, const addr_t& ChainAddr,
                                                  std::int32_t& Ok_Id, std::string_view ThreadName);
  // 0 with the base station in BS_id, or a result code.
  std::int32_t Get_BSidByBSSidAndChainAddress(std::int32_t Bss_Id, const addr_t& ChainAddr,
                                              std::int32_t& BS_id, std::string_view ThreadName);

 private:
  // The route kind of connection type 128, from the first 170 node below ObjId.
  std::uint16_t Kind128(std::int32_t ObjId, std::string_view ThreadName);
  std::uint16_t LaWord(std::int32_t ObjId, std::string_view ThreadName);
  // Writes the route of a node of kind 155 or a controller after the prefix.
  bool DeviceRoute(PKrnConfigTreeNodeRec2 Node, addr_t& Route, std::uint16_t Prefix,
                   std::string_view ThreadName);
  bool OtherRoute(PKrnConfigTreeNodeRec2 Node, addr_t& Route, std::string_view ThreadName);
  std::int32_t ChildId(std::int32_t ParentId, std::int32_t LA, std::int32_t Type, std::string_view ThreadName);
  std::int32_t ResolveDevice(std::int32_t Bss_Id, PKrnConfigTreeNodeRec2 Server, const addr_t& ChainAddr,
                             std::int32_t& Ok_Id, std::string_view ThreadName);

  TkrnObjCh& fCache;
  // Two threads may build the address of one node at once; the stored copy is written
  // whole under this lock.
  std::mutex fStoreLock;
};

}  // namespace qardoa::krn

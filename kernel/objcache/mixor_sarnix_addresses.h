// Chain addresses of the Mixor and Sarnix device families: the logical addresses along the
// route from the communicating equipment down to a device, the communication table loaded
// into a Mixor controller, and the way back from a received address to the object. Every
// walk is bounded, and nothing is written past the 256-byte buffers: a table, chain or
// route that would not fit answers false.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kernel/objcache/object_node.h"

namespace qardoa::krn {

class TkrnObjCh;

using TBA = std::array<std::uint8_t, 256>;

class TObjMixorSarnix {
 public:
  explicit TObjMixorSarnix(TkrnObjCh& Cache) : fCache(Cache) {}

  bool Get_MixorCommTable(std::int32_t ObjId, TBA& buffer, std::int32_t& count, std::int32_t& Port,
                          bool DoSetEmptyTable, std::string_view ThreadName);
  bool Get_MixorChainAdrByReceiverId(PKrnConfigTreeNodeRec2 Receiver, std::int32_t& ComDevId,
                                     std::int32_t& LA0, TBA& ChainAdrBuf, std::int32_t& ChainAdrLen);
  // The communicating equipment of the receiver, with the steps up to it in ChainAdrLen.
  std::int32_t Get_MixorCommunicationDeviceId(PKrnConfigTreeNodeRec2 Receiver, std::int32_t& ChainAdrLen);
  bool Get_MixorChainAddress(std::int32_t TransportId, TBA ba, std::int32_t& ObjId,
                             std::string_view ThreadName);
  bool Build_MixorChainAddress(std::int32_t ObjId, TBA& ba, std::uint8_t& addrlen, std::string_view ThreadName);
  bool Get_SarnixChainAdrByReceiverId(std::int32_t ReceiverId, TBA& ChainAdrBuf, std::uint8_t& ChainAdrLen,
                                      std::string_view ThreadName);
  bool Get_SarnixSourceIdByChainAddr(std::int32_t PortId, TBA& ChainAdrBuf, std::uint8_t& ChainAdrLen,
                                     std::int32_t& ObjId, std::string_view ThreadName);
  bool IsSarnixDevice(std::int32_t ObjId);

 private:
  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn

#include "kernel/objcache/mixor_sarnix_addresses.h"

#include <algorithm>
#include <exception>
#include <string>

#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kTbaSize = std::tuple_size_v<TBA>;
constexpr std::int32_t kMixPortType = 163;

std::string MixPlace(std::string_view Name) { return "TkrnObjCh." + std::string(Name); }

bool IsMixorController(PKrnConfigTreeNodeRec2 Node) {
  return Node->objType == 159 && (Node->ObjSubtype == 7 || Node->ObjSubtype == 10 || Node->ObjSubtype == 14);
}

// Communicating equipment of a Mixor receiver.
bool IsMixorComDev(PKrnConfigTreeNodeRec2 Node) {
  switch (Node->objType) {
    case 151: case 156: case 160: case 161: case 163:
      return true;
    default:
      return IsMixorController(Node);
  }
}

// The end of a Mixor chain address built for a command.
bool IsMixorChainEnd(PKrnConfigTreeNodeRec2 Node) {
  return Node->objType == 156 || Node->objType == kMixPortType || IsMixorController(Node);
}

std::uint8_t LowByte(std::int32_t Value) { return static_cast<std::uint8_t>(Value & 0xFF); }

}  // namespace

std::int32_t TObjMixorSarnix::Get_MixorCommunicationDeviceId(PKrnConfigTreeNodeRec2 Receiver,
                                                             std::int32_t& ChainAdrLen) {
  ChainAdrLen = -1;
  try {
    TTreeWalkGuard walk(fCache.CycleLog(), MixPlace("Get_MixorCommunicationDeviceId"));
    PKrnConfigTreeNodeRec2 node = Receiver;
    while (node != nullptr && walk.Enter(node->id)) {
      ++ChainAdrLen;
      if (IsMixorComDev(node)) return node->id;
      node = fCache.Get_ObjectById(NodeLoad(node->parID), "");
    }
    return -1;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Get_MixorCommunicationDeviceId"), e.what());
    return -1;
  }
}

bool TObjMixorSarnix::Get_MixorChainAdrByReceiverId(PKrnConfigTreeNodeRec2 Receiver, std::int32_t& ComDevId,
                                                    std::int32_t& LA0, TBA& ChainAdrBuf,
                                                    std::int32_t& ChainAdrLen) {
  try {
    ComDevId = Get_MixorCommunicationDeviceId(Receiver, ChainAdrLen);
    std::fill_n(ChainAdrBuf.begin(), 4, 0);
    // The walk is bounded far below the buffer; the length byte must still fit.
    if (ComDevId < 1 || ChainAdrLen < 1 || ChainAdrLen >= static_cast<std::int32_t>(kTbaSize)) return false;
    if (Receiver->LA >= 0) ChainAdrBuf[0] = LowByte(Receiver->LA);
    LA0 = ChainAdrBuf[static_cast<std::size_t>(ChainAdrLen - 1)];
    ChainAdrBuf[static_cast<std::size_t>(ChainAdrLen)] = LowByte(ChainAdrLen);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Get_MixorChainAdrByReceiverId"), e.what());
    return false;
  }
}

bool TObjMixorSarnix::Get_MixorCommTable(std::int32_t ObjId, TBA& buffer, std::int32_t& count,
                                         std::int32_t& Port, bool DoSetEmptyTable, std::string_view ThreadName) {
  Port = 0;
  count = 0;
  buffer.fill(0);
  try {
    buffer[0] = 0x22;
    buffer[1] = 7;
    std::size_t n = 0;
    if (!DoSetEmptyTable) {
      for (const std::int32_t id : fCache.Get_ChildsIdsByObjID(ObjId, true, ThreadName)) {
        const PKrnConfigTreeNodeRec2 child = fCache.Get_ObjectById(id, ThreadName);
        if (child == nullptr || !KrnObjIsActive(NodeLoad(child->isActive))) continue;
        // The entry and the end byte after it must fit.
        if (2 + 3 * (n + 1) + 1 > kTbaSize) return false;
        const auto serial = static_cast<std::uint16_t>(child->ObjInfo.SerialNum);
        buffer[2 + 3 * n] = LowByte(child->LA);
        buffer[3 + 3 * n] = static_cast<std::uint8_t>(serial & 0xFF);
        buffer[4 + 3 * n] = static_cast<std::uint8_t>(serial >> 8);
        ++n;
      }
    }
    buffer[2 + 3 * n] = 0;
    count = static_cast<std::int32_t>(3 + 3 * n);

    const PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, ThreadName);
    if (node == nullptr) return false;
    if (node->objType == 159 && (node->ObjSubtype == 10 || node->ObjSubtype == 14)) return true;

    std::int32_t comDev = -1;
    std::int32_t la0 = 0;
    std::int32_t chainLen = -1;
    TBA chain{};
    Get_MixorChainAdrByReceiverId(node, comDev, la0, chain, chainLen);
    if (comDev > 0 && chainLen >= 0) {
      const auto bytes = static_cast<std::size_t>(chainLen) + 1;
      if (static_cast<std::size_t>(count) + bytes > kTbaSize) return false;
      std::copy_n(chain.begin(), bytes, buffer.begin() + count);
      count += static_cast<std::int32_t>(bytes);
    }
    if (node->objType == 159 && node->ObjSubtype == 7) return true;
    if (node->objType == kMixPortType) return true;
    const PKrnConfigTreeNodeRec2 port = fCache.Get_ForerunnerByType(ObjId, kMixPortType, ThreadName);
    if (port == nullptr) return false;
    Port = port->LA & 0xFFFF;
    return fCache.Get_ForerunnerByType(ObjId, 164, ThreadName) != nullptr;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Get_MixorCommTable"), e.what());
    return false;
  }
}

bool TObjMixorSarnix::Get_MixorChainAddress(std::int32_t TransportId, TBA ba, std::int32_t& ObjId,
                                            std::string_view ThreadName) {
  try {
    const std::int32_t n = ba[0];
    if (n < 2) return false;
    const std::int32_t k = ba[static_cast<std::size_t>(n)];
    // The addresses lie below the count byte and above byte 0.
    if (k > n - 1) return false;
    ObjId = TransportId;
    for (std::int32_t j = n - 1; j >= n - k; --j) {
      ObjId = fCache.Get_ChildByLa(ObjId, ba[static_cast<std::size_t>(j)], ThreadName);
      if (ObjId <= 0) break;
    }
    return ObjId > 0;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Get_MixorChainAddress"), e.what());
    return false;
  }
}

bool TObjMixorSarnix::Build_MixorChainAddress(std::int32_t ObjId, TBA& ba, std::uint8_t& addrlen,
                                              std::string_view ThreadName) {
  try {
    PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, ThreadName);
    if (node == nullptr) return false;
    ba.fill(0);
    TTreeWalkGuard walk(fCache.CycleLog(), MixPlace("Build_MixorChainAddress"));
    std::size_t i = 0;
    while (walk.Enter(node->id)) {
      if (IsMixorChainEnd(node)) {
        addrlen = static_cast<std::uint8_t>(i);
        return true;
      }
      if (i >= kTbaSize - 1) return false;
      ba[i++] = LowByte(node->LA);
      node = fCache.Get_ObjectById(NodeLoad(node->parID), ThreadName);
      if (node == nullptr) return false;
    }
    return false;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Build_MixorChainAddress"), e.what());
    return false;
  }
}

bool TObjMixorSarnix::Get_SarnixChainAdrByReceiverId(std::int32_t ReceiverId, TBA& ChainAdrBuf,
                                                     std::uint8_t& ChainAdrLen, std::string_view ThreadName) {
  ChainAdrLen = 0;
  try {
    PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ReceiverId, ThreadName);
    if (node == nullptr) return false;
    ChainAdrBuf.fill(0);
    const PKrnConfigTreeNodeRec2 station = fCache.Get_ForerunnerByTypeSubtype(ReceiverId, 159, 9, ThreadName);
    TTreeWalkGuard walk(fCache.CycleLog(), MixPlace("Get_SarnixChainAdrByReceiverId"));
    std::size_t pos = kTbaSize;
    while (walk.Enter(node->id)) {
      const bool end = station != nullptr ? node->id == station->id : node->objType == 172;
      if (end && station == nullptr) break;
      // The length is a byte: the route keeps at most 255 bytes.
      if (pos <= 1) return false;
      ChainAdrBuf[--pos] = end ? 0 : LowByte(node->LA);
      if (end) break;
      node = fCache.Get_ObjectById(NodeLoad(node->parID), ThreadName);
      if (node == nullptr) return false;
    }
    if (walk.Broken()) return false;
    const std::size_t length = kTbaSize - pos;
    std::copy(ChainAdrBuf.begin() + static_cast<std::ptrdiff_t>(pos), ChainAdrBuf.end(), ChainAdrBuf.begin());
    std::fill(ChainAdrBuf.begin() + static_cast<std::ptrdiff_t>(length), ChainAdrBuf.end(), 0);
    ChainAdrLen = static_cast<std::uint8_t>(length);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Get_SarnixChainAdrByReceiverId"), e.what());
    return false;
  }
}

bool TObjMixorSarnix::Get_SarnixSourceIdByChainAddr(std::int32_t PortId, TBA& ChainAdrBuf,
                                                    std::uint8_t& ChainAdrLen, std::int32_t& ObjId,
                                                    std::string_view ThreadName) {
  try {
    ObjId = PortId;
    if (ChainAdrLen == 1) return false;
    for (std::size_t j = 1; j < ChainAdrLen; ++j) {
      ObjId = fCache.Get_ChildByLa(ObjId, ChainAdrBuf[j], ThreadName);
      if (ObjId <= 0) return false;
    }
    return true;
  } catch (const std::exception& e) {
    KrnLogError(MixPlace("Get_SarnixSourceIdByChainAddr"), e.what());
    return false;
  }
}

bool TObjMixorSarnix::IsSarnixDevice(std::int32_t ObjId) {
  try {
    PKrnConfigTreeNodeRec2 node = fCache.Get_ObjectById(ObjId, "");
    if (node != nullptr && node->objType == 157) node = fCache.Get_ObjectById(NodeLoad(node->parID), "");
    return node != nullptr && IsType156StateBit2(node->objType, node->ObjSubtype);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qardoa::krn

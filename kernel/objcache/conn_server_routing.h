// Connection-server routing of the object cache: which panels a connection server (156/34)
// or one of its ports (156/35 UDP, 156/36 TCP) serves, whether and how a panel is reached
// through one, whether a server's firmware is recent enough, the parameters that switch a
// panel's GPRS link on, and the server's place in the panels' channel lists when it is
// switched on or off. No state of its own: the nodes, the links and the Trelx table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;

// Port kinds as bits.
inline constexpr std::int32_t kConnServTcpPort = 1;
inline constexpr std::int32_t kConnServUdpPort = 2;

class TObjConnServRouting {
 public:
  explicit TObjConnServRouting(TkrnObjCh& Cache) : fCache(Cache) {}

  // The panels whose channel list changed (or, switching on, already held the server).
  std::int32_t UpdateConServOnOff(std::int32_t ConnServId, bool IsOn, std::string_view ThreadName);
  // The caller holds the object-index lock in write mode.
  std::int32_t iUpdConServOnOff(std::int32_t ConnServId, bool IsOn, std::string_view ThreadName);
  bool iUpdConServOnOffForDevice(std::int32_t ObjId, std::int32_t ConnServId, bool IsOn);

  std::int32_t GetValidTrelxDeviceList(std::int32_t ObjId, Tabc& DevList);
  // Not served: answers -1 and leaves the list alone.
  std::int32_t GetConnServPortList(std::int32_t ConnServId, Tabc& PortList);
  std::int32_t GetConnServPortDevList(std::int32_t ConnServPortId, Tabc& DevList, bool ClearList, bool CheckLUID,
                                      bool DoNotCheckIsActiveFlag, bool Only011);
  Tabc GetConnServPortListByDevice(std::int32_t DeviceId, bool DoCheckEnabled);
  bool IsConnectedThroughCS(std::int32_t ObjId, std::int32_t& ConnServId, bool DoSearchIfNoActive);
  bool IsConnServTCPDevice(std::int32_t ObjId, std::int32_t ConnServId);
  bool IsConnServByUDP(std::int32_t ObjId);
  bool IsConfiguredUseConnServ(std::int32_t ObjId, std::int32_t& PortTypes);
  bool CheckConnServVersion(std::int32_t DevId, std::int32_t MajorMin, std::int32_t MinorMin);
  bool CheckUsingCS(std::int32_t ObjId, std::int32_t& ConType, bool DoSetComDevId);
  std::string GetGPRS_OnParams(std::int32_t DevId, std::int32_t& ContParam);
  // The caller holds the object-index lock.
  bool IsActiveDeviceChain(std::int32_t ObjId, bool DoNotCheckIsActiveFlag, bool Only011);

 private:
  // The port kinds (bits) and whether a server or TCP port is among the nodes the
  // object's port links name.
  std::int32_t LinkedPortKinds(std::int32_t ObjId, bool& ServerOrTcp);

  TkrnObjCh& fCache;
};

// The major and minor numbers of a firmware text: its first two runs of digits, -1 for
// one not found; a run that is no valid number makes both -1.
void ConnServVersionNumbers(std::string_view Text, std::int32_t& Major, std::int32_t& Minor);

}  // namespace qardoa::krn

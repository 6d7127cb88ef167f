// The equipment start-up walk: each computer branch of the configuration tree brought up
// node by node by its object class, the device library ports opened and bound, and the
// connection check every opened port goes through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ravix/ravix.h"

namespace qardoa::krn {

class TDM_44;
struct TKrnObjInfo2;

void InitAllDevices2(TDM_44* DM);
// False when the branch was skipped or a node below it failed.
bool InitDeviceBranch(std::int32_t Id, TDM_44* DM);
// The connection servers' walk (156/34), with its event when WithEvent.
void InitConnectionServers(TDM_44* DM, bool WithEvent);
// True when the node's link is up.
bool CheckRavixConnection(std::int32_t Id, TDM_44* DM, bool LogEvents, bool Ping);

// The texts and the block ravix_create_port takes for a node: the dotted address with
// ":port" when the port is above 0; the decimal method and the key when the node has its
// key block, else no method and no key.
struct TRavixPortParams {
  alignas(8) ravix_port_params_t Block{};
  std::string Address;
  std::string Method;
  std::string Key;
  bool HasCrypto = false;
};
void BuildRavixPortParams(const TKrnObjInfo2& Info, TRavixPortParams& Params);

// How long the connection check waits for one ping answer.
inline constexpr std::int32_t kCheckPingWaitSec = 2;
// The ping of the connection check (host, output, wait in seconds); the system's ping
// unless a test puts its own in place.
std::function<bool(const std::string&, std::string&, std::int32_t)>& HwPingHost();

}  // namespace qardoa::krn

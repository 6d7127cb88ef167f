// What the start-up and shutdown walks do to one node's device library port: open it,
// force it closed, share a proxy's port or hand it back, and write the node's states.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

class TDM_44;

// The node's key block, owned by the node; null when it has none.
const TKrnBSSCryptoParams* NodeCryptoParams(const TKrnObjInfo2& Info);

// How one rule opens a node's port, and what came of it.
struct TPortOpening {
  bool ConnectionServer = false;
  bool StatesToDb = false;
  bool Ping = false;
  bool NotifyBeforeCreate = false;
  std::string IpSkipText = "Пропускаем ветку IP<=0";
  // Written as an error line when an open port is forced closed; empty for none.
  std::string WindowsOnlyError;
  // A skip line was written: the rule returns at once.
  bool Skipped = false;
  bool CheckResult = false;
};

// A node of the walk with the walk's data module.
class THwNode {
 public:
  THwNode(TkrnObjCh& Cache, std::int32_t Id, TDM_44* DM);

  std::string Thread() const;
  // States to the database through the data module when ToDb and there is one, else to
  // the cache.
  void SetStates(std::int32_t State, std::int32_t StateEx, std::int32_t StateHw, bool ToDb);
  // Builds the node's chain address into the node.
  bool ChainAddress();
  // The start's forced disconnect of an open port (class bits 0x1000).
  void ForcedDisconnect(const std::string* WindowsOnlyError, bool StatesToDb = false);
  // The shutdown's closing of the node's own port with the class bits of the event.
  void ClosePort(std::int32_t ClassBits);
  // A node under a base-station-server proxy takes the proxy's port and states; false
  // when there is no proxy above it.
  bool ShareProxyPort(bool StatesToDb);
  bool HandBackProxyPort();
  // Steps 1 to 9 of opening the port; true once the connection check ran.
  bool OpenPort(TPortOpening& How);

  TkrnObjCh& Cache;
  std::int32_t Id;
  TDM_44* DM;
  PKrnConfigTreeNodeRec2 Node;
};

// The local address the network-driver rule waits for, and its pause; a test puts its own
// in place.
std::function<std::uint32_t()>& HwLocalAddress();
std::function<void(std::int32_t)>& HwPause();

}  // namespace qardoa::krn

#include "kernel/core/link_notices.h"

#include <exception>
#include <optional>

#include "kernel/core/main_data_module.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/link_registry.h"

namespace qardoa::krn {

namespace {

// The applications that show the list of connections: the database manager and the
// kernel monitor.
constexpr std::int32_t kConnListAppCodes[] = {20, 99};

// A copy of the listed record, taken under the registry's read lock.
std::optional<TLinkInfo> ListedLinkCopy(std::uint64_t Link) {
  std::optional<TLinkInfo> found;
  WalkLinks([&](TLinkInfo& Info) {
    if (Info.link != Link) return true;
    found = Info;
    return false;
  });
  return found;
}

void SendConnectionList() {
  std::string list;
  GetConnectionInfoXML2(list);
  for (const std::int32_t code : kConnListAppCodes) SendXmlDataToClientsByAcCode2(list, code);
}

}  // namespace

std::string LinkNoticeText(const TLinkInfo& Link, bool ForDisconnect) {
  std::string text = Link.GetHostName();
  if (Link.appType > 0 && (!ForDisconnect || Link.AppId <= 0))
    text += "(" + KrnAppCodeToStr(Link.appType, false, false) + ")";
  return text;
}

void ConnectFact(std::uint64_t Link) {
  try {
    const std::optional<TLinkInfo> info = ListedLinkCopy(Link);
    if (!info || !KrnThreadsDBAllowed.load()) return;
    SendEVENTKERNEL("Подключился " + LinkNoticeText(*info, false));
    SendConnectionList();
  } catch (const std::exception& E) {
    KrnLogError("ConnectFact", E.what());
  }
}

void DisconnectFact(std::uint64_t Link) {
  try {
    std::int32_t appId = -1;
    std::int32_t opId = -1;
    std::string text;
    if (const std::optional<TLinkInfo> info = ListedLinkCopy(Link)) {
      appId = info->AppId;
      opId = info->Op_Id;
      text = LinkNoticeText(*info, true);
    }
    if (!KrnThreadsDBAllowed.load()) return;
    if (KrnMainDMConnected()) {
      if (opId > 0) KrnQueueLogEvent(appId, opId, 201, 0, 0x40011000, -1, -1, text, 0, 0);
      KrnQueueLogEvent(appId, KrnAppObjId.load(), 1201, -1, 0x44000, -1, opId, text, 0, 0);
      SendEVENTKERNEL("Отключился " + text);
    }
    SendConnectionList();
  } catch (const std::exception& E) {
    KrnLogError("DisconnectFact", E.what());
  }
}

}  // namespace qardoa::krn

#include "kernel/feeds/app_action_templates.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Database operations: client feeds, persons and imports
std::string updateAppActionsXMLTemplate(TDM_44&, const std::string& Xml, std::int32_t AppId) {
  NotePendingCall("updateAppActionsXMLTemplate", {AppId}, Xml);
  return Xml;
}

}  // namespace qardoa::krn

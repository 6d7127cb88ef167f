#include "kernel/webclient/wardex_notices.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: web-client protocol
void WardexNotyDevicesModify(const std::string& ThreadName, const std::vector<std::int32_t>& ObjIds) {
  if (ObjIds.empty()) return;
  NotePendingCall("WardexNotyDevicesModify", {ObjIds.begin(), ObjIds.end()}, ThreadName);
}

// pending: web-client protocol
void WardexNotyContractsModify(const std::string& ThreadName, const std::vector<std::int32_t>& DogIds) {
  NotePendingCall("WardexNotyContractsModify", {DogIds.begin(), DogIds.end()}, ThreadName);
}

// pending: web-client protocol
void WardexNotyCustsModify(const std::string& ThreadName, const std::vector<std::int32_t>& CustIds) {
  if (CustIds.empty()) return;
  NotePendingCall("WardexNotyCustsModify", {CustIds.begin(), CustIds.end()}, ThreadName);
}

}  // namespace qardoa::krn

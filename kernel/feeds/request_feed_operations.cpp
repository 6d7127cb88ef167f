#include "kernel/feeds/request_feed_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: database operations: client feeds, persons and imports
void xAddLabel(TDM_44&, std::int32_t NCNType, const std::string& Label_) {
  NotePendingCall("xAddLabel", {NCNType}, Label_);
}

void xUpdateLabel(TDM_44&, std::int32_t Id, std::int32_t NCNType, const std::string& Label_) {
  NotePendingCall("xUpdateLabel", {Id, NCNType}, Label_);
}

// pending: database operations: client feeds, persons and imports
void xSwapToLabels(TDM_44&, std::int32_t NCNType, std::int32_t Id1, std::int32_t Id2) {
  NotePendingCall("xSwapToLabels", {NCNType, Id1, Id2});
}

// pending: database operations: client feeds, persons and imports
bool xUpdatePropertiesForDict(TDM_44&, std::int32_t Id, const std::string& Xml, bool StartTransaction) {
  NotePendingCall("xUpdatePropertiesForDict", {Id, StartTransaction}, Xml);
  return true;
}

// pending: database operations: client feeds, persons and imports
void xReplaceLabels(TDM_44&, std::int32_t NCNType, std::int32_t ReplaceId, const std::vector<std::int32_t>& Ids,
                    std::uint64_t Link) {
  std::vector<std::int64_t> args{NCNType, ReplaceId, static_cast<std::int64_t>(Link)};
  args.insert(args.end(), Ids.begin(), Ids.end());
  NotePendingCall("xReplaceLabels", std::move(args));
}

// pending: database operations: client feeds, persons and imports
void xSendPassErrorsInfoByObjID(TDM_44&, std::uint64_t Link, std::int32_t ObjId) {
  NotePendingCall("xSendPassErrorsInfoByObjID", {static_cast<std::int64_t>(Link), ObjId});
}

void xManualPass(TDM_44&, std::uint64_t Link, std::int32_t KeyId, std::int32_t ZoneId, std::int32_t ReaderId) {
  NotePendingCall("xManualPass", {static_cast<std::int64_t>(Link), KeyId, ZoneId, ReaderId});
}

}  // namespace qardoa::krn

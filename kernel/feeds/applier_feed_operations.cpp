#include "kernel/feeds/applier_feed_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: database operations: client feeds, persons and imports
bool GetOPidByZoneId(TDM_44&, std::int32_t ZoneId, std::int32_t& OPid) {
  NotePendingCall("GetOPidByZoneId", {ZoneId});
  const TPendingAnswer a = PendingAnswer("GetOPidByZoneId:" + std::to_string(ZoneId), -1);
  if (a.Value < 0) return false;
  OPid = static_cast<std::int32_t>(a.Value);
  return true;
}

// pending: database operations: client feeds, persons and imports
void xGetXOPhoto(TDM_44&, TKrnMemoryStream& ms, std::int32_t idPhoto) {
  NotePendingCall("xGetXOPhoto", {idPhoto});
  const std::string bytes = PendingAnswer("xGetXOPhoto:" + std::to_string(idPhoto)).Text;
  ms.Bytes.assign(bytes.begin(), bytes.end());
  ms.Position = 0;
}

// pending: database operations: client feeds, persons and imports
bool xUpdateLabelsLabelFromDb(TDM_44&, std::int32_t Id, bool DoItInOpenedTr) {
  NotePendingCall("xUpdateLabelsLabelFromDb", {Id, DoItInOpenedTr});
  return true;
}

// pending: database operations: client feeds, persons and imports
bool xAddAddressFromDbByOwner(TDM_44&, std::int32_t Id_Owner, bool DoItInOpenedTr) {
  NotePendingCall("xAddAddressFromDbByOwner", {Id_Owner, DoItInOpenedTr});
  return true;
}

// pending: database operations: client feeds, persons and imports
void ssGetAllScripts(TDM_44&, std::string& Text) {
  NotePendingCall("ssGetAllScripts", {});
  Text = PendingAnswer("ssGetAllScripts").Text;
}

}  // namespace qardoa::krn

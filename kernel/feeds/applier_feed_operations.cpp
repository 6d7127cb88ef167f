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
void Pers_SendEvent(TDM_44&, const TKrnPersonInfo& PersonInfo) {
  NotePendingCall("Pers_SendEvent", {PersonInfo.Id_Person}, PersonInfo.Name1());
}

// pending: database operations: client feeds, persons and imports
void Pers_SendPhotoEvent(TDM_44&, std::int32_t Id_Photo, std::int32_t Photo_Len, const TKrnMemoryStream& PhotoMS) {
  NotePendingCall("Pers_SendPhotoEvent", {Id_Photo, Photo_Len}, std::string(PhotoMS.Bytes.begin(), PhotoMS.Bytes.end()));
}

// pending: database operations: client feeds, persons and imports
void xGetXOPhoto(TDM_44&, TKrnMemoryStream& ms, std::int32_t idPhoto) {
  NotePendingCall("xGetXOPhoto", {idPhoto});
  const std::string bytes = PendingAnswer("xGetXOPhoto:" + std::to_string(idPhoto)).Text;
  ms.Bytes.assign(bytes.begin(), bytes.end());
  ms.Position = 0;
}

// pending: database operations: client feeds, persons and imports
bool xAddLabelsLabel(TDM_44&, std::int32_t NCNType, const std::string& Label_, std::int32_t Id, std::int32_t Ncn,
                     bool UpdateFromDB, bool AddInCache) {
  NotePendingCall("xAddLabelsLabel", {NCNType, Id, Ncn, UpdateFromDB, AddInCache}, Label_);
  return true;
}

// pending: database operations: client feeds, persons and imports
bool xUpdateLabelsLabel(TDM_44&, std::int32_t Id, std::int32_t Ncn, const std::string& Label_, bool UpdateFromDB,
                        std::int32_t isActive, const std::string& identBK) {
  NotePendingCall("xUpdateLabelsLabel", {Id, Ncn, UpdateFromDB, isActive}, Label_ + identBK);
  return true;
}

// pending: database operations: client feeds, persons and imports
bool xUpdateLabelsLabelFromDb(TDM_44&, std::int32_t Id, bool DoItInOpenedTr) {
  NotePendingCall("xUpdateLabelsLabelFromDb", {Id, DoItInOpenedTr});
  return true;
}

// pending: database operations: client feeds, persons and imports
bool xDeleteLabels_AnyDicts(TDM_44&, std::int32_t aId, std::int32_t aTypeDict, std::int32_t aTypeObject,
                            bool UpdateFromDB) {
  NotePendingCall("xDeleteLabels_AnyDicts", {aId, aTypeDict, aTypeObject, UpdateFromDB});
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

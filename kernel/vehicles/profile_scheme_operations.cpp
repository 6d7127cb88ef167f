#include "kernel/vehicles/profile_scheme_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
std::int32_t xGetLabelFromLabelsById(TDM_44&, std::int32_t Id, std::int32_t& Ncn, std::string& Label_) {
  NotePendingCall("xGetLabelFromLabelsById", {Id});
  const TPendingAnswer a = PendingAnswer("xGetLabelFromLabelsById:" + std::to_string(Id), -1);
  if (a.Value < 0) return -1;
  const std::size_t bar = a.Text.find('|');
  Ncn = bar == std::string::npos ? 0 : std::stoi(a.Text.substr(0, bar));
  Label_ = bar == std::string::npos ? a.Text : a.Text.substr(bar + 1);
  return static_cast<std::int32_t>(a.Value);
}

// pending: vehicles, maps and miscellaneous database operations
void xActionProfile(TDM_44&, std::int32_t Id, std::int32_t actCode, bool FromDb) {
  NotePendingCall("xActionProfile", {Id, actCode, FromDb});
}

// pending: vehicles, maps and miscellaneous database operations
void GetMpoWebUserList(TDM_44&, TKrnMemoryStream& ms, std::int32_t Prog, std::int32_t User) {
  NotePendingCall("GetMpoWebUserList", {Prog, User});
  const std::string list = "<USERS/>";
  ms.Bytes.insert(ms.Bytes.end(), list.begin(), list.end());
}

// pending: vehicles, maps and miscellaneous database operations
void SendSchemes(TDM_44&, std::int32_t AUId, const std::string& ACustIds, std::uint64_t ALink) {
  NotePendingCall("SendSchemes", {AUId, static_cast<std::int64_t>(ALink)}, ACustIds);
}

}  // namespace qardoa::krn

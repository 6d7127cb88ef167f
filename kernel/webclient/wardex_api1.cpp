#include "kernel/webclient/wardex_api1.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: web-client protocol
void WardexAPI_1::SendMassTimeZoneModify(const Tabc& TimeZoneIds) {
  NotePendingCall("WardexAPI_1.SendMassTimeZoneModify", std::vector<std::int64_t>(TimeZoneIds.begin(), TimeZoneIds.end()));
}

// pending: web-client protocol
void WardexAPI_1::SendCustsModify(const std::string& Source, const std::vector<std::int32_t>& Ids) {
  NotePendingCall("WardexAPI_1.SendCustsModify", {Ids.begin(), Ids.end()}, Source);
}

// pending: web-client protocol
void WardexAPI_1::SendObjectsModify(const std::string& Source, const std::vector<std::int32_t>& Ids) {
  NotePendingCall("WardexAPI_1.SendObjectsModify", {Ids.begin(), Ids.end()}, Source);
}

// pending: web-client protocol
void WardexAPI_1::SendDictModify(const std::string& Source, std::int32_t Kind, const std::vector<std::int32_t>& Ids) {
  std::vector<std::int64_t> args{Kind};
  args.insert(args.end(), Ids.begin(), Ids.end());
  NotePendingCall("WardexAPI_1.SendDictModify", std::move(args), Source);
}

}  // namespace qardoa::krn

#include "kernel/webclient/wardex_api2.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: web-client protocol
void WardexAPI_2::NotyState(const std::string& Source, const void* Packet) {
  NotePendingCall("WardexAPI_2.NotyState", {Packet != nullptr ? 1 : 0}, Source);
}

// pending: web-client protocol
void WardexAPI_2::NotyModinfo(std::int32_t Value) { NotePendingCall("WardexAPI_2.NotyModinfo", {Value}); }

// pending: web-client protocol
void WardexAPI_2::NotyCust(const std::string& Source, const std::vector<std::int32_t>& Ids) {
  NotePendingCall("WardexAPI_2.NotyCust", {Ids.begin(), Ids.end()}, Source);
}

// pending: web-client protocol
void WardexAPI_2::NotyDevice(const std::string& Source, const std::vector<std::int32_t>& Ids) {
  NotePendingCall("WardexAPI_2.NotyDevice", {Ids.begin(), Ids.end()}, Source);
}

// pending: web-client protocol
void WardexAPI_2::NotyDict(const std::string& Source, const std::vector<std::int32_t>& Ids) {
  NotePendingCall("WardexAPI_2.NotyDict", {Ids.begin(), Ids.end()}, Source);
}

// pending: web-client protocol
void WardexNotyObjParam(std::string_view ThreadName, std::int32_t ObjId, std::int32_t ParamCode,
                        std::int32_t Value) {
  NotePendingCall("WardexNotyObjParam", {ObjId, ParamCode, Value}, std::string(ThreadName));
}

}  // namespace qardoa::krn

// The second version of the web-client protocol, as the rest of the kernel calls it.
// pending: web-client protocol
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qardoa::krn {

class WardexAPI_2 {
 public:
  // Tells the connected web clients of the states a state packet (the layout of
  // crrUpdateStatesPacket) carries.
  static void NotyState(const std::string& Source, const void* Packet);
  // Tells the connected web clients of a mode-information value. pending: web-client
  // protocol
  static void NotyModinfo(std::int32_t Value);
  // Tell the connected web clients that these cards, devices or dictionary entries
  // changed. pending: web-client protocol
  static void NotyCust(const std::string& Source, const std::vector<std::int32_t>& Ids);
  static void NotyDevice(const std::string& Source, const std::vector<std::int32_t>& Ids);
  static void NotyDict(const std::string& Source, const std::vector<std::int32_t>& Ids);
};

// Passes a changed object parameter to the web clients (code 6000: the ISS byte of a
// device). pending: web-client protocol
void WardexNotyObjParam(std::string_view ThreadName, std::int32_t ObjId, std::int32_t ParamCode,
                        std::int32_t Value);

}  // namespace qardoa::krn

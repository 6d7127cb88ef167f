// The first version of the web-client protocol, as the rest of the kernel calls it.
// pending: web-client protocol
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class WardexAPI_1 {
 public:
  // Tells the web clients that the cards of these time zones changed their bias.
  static void SendMassTimeZoneModify(const Tabc& TimeZoneIds);
  // Tell the connected web clients that these cards, objects or dictionary entries (of
  // dictionary Kind) changed.
  static void SendCustsModify(const std::string& Source, const std::vector<std::int32_t>& Ids);
  static void SendObjectsModify(const std::string& Source, const std::vector<std::int32_t>& Ids);
  static void SendDictModify(const std::string& Source, std::int32_t Kind, const std::vector<std::int32_t>& Ids);
};

}  // namespace qardoa::krn

// The first version of the web-client protocol, as the rest of the kernel calls it.
// pending: web-client protocol
#pragma once

#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class WardexAPI_1 {
 public:
  // Tells the web clients that the cards of these time zones changed their bias.
  // pending: web-client protocol
  static void SendMassTimeZoneModify(const Tabc& TimeZoneIds);
};

}  // namespace qardoa::krn

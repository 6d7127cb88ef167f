// The server connection slots of a panel as the operator's JSON gives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/device_records.h"

namespace qardoa::krn {

// {"CSParams": [{"NUM": n, "PORT": p, "TYPE": t, "IPADDR": "a.b.c.d"}, …]}: one slot per
// object of the array, names in any case, other names ignored. True when a slot was read.
bool ReadCSParamsJson(const std::string& Json, std::vector<TCSParamsRec>& List);

}  // namespace qardoa::krn

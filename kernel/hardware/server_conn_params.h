// The server connection slots of a panel: writing them, and reading them from the
// operator's JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/device_records.h"

namespace qardoa::krn {

class TDM_44;

// Writes each slot of List to the panel Id by command 95 ("host:port"), or erases its 8
// slots ("0.0.0.0:0") without a List; stops at the first slot that fails. Notify tells
// the terminals each outcome; SwitchOff first marks the device off. True when every slot
// was written.
bool WriteServerConnParams(std::int32_t Id, std::int32_t User, std::uint64_t Link, TDM_44* DM, bool Notify,
                           const std::vector<TCSParamsRec>* List, bool SwitchOff);

// {"CSParams": [{"NUM": n, "PORT": p, "TYPE": t, "IPADDR": "a.b.c.d"}, …]}: one slot per
// object of the array, names in any case, other names ignored. True when a slot was read.
bool ReadCSParamsJson(const std::string& Json, std::vector<TCSParamsRec>& List);

}  // namespace qardoa::krn

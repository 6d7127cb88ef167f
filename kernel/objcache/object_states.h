// Predicates over node records of the object cache.
#pragma once

#include <cstdint>

#include "kernel/objcache/object_node.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/command_records.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

class TkrnObjCh;

// A device of type 155, subtype 4.
bool IsKSPI_04(const TKrnObjNode& Node) noexcept;
// A device of type 155, subtype 100.
bool IsLPP(const TKrnObjNode& Node) noexcept;
// The id of the node's modem (163/1): the node itself, or the nearest node of type 163
// above it when that is a modem; -1 otherwise.
std::int32_t IsObjHaveModem(TkrnObjCh& Cache, const TKrnObjNode& Node);

}  // namespace qardoa::krn

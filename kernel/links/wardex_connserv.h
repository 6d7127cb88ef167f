// The connection-service link of the outside alarm system.
#pragma once

#include <cstdint>

#include "kernel/objcache/object_node.h"

namespace qardoa::krn {

// Raises the device's event on the outside system's connection service; true when sent.
bool WardexConnservRaiseDeviceEvent(const TKrnObjNode& Node, std::int32_t ComDevId);

}  // namespace qardoa::krn

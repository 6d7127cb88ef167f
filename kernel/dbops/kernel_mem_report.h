// The memory and queue report of the kernel's tables (caches, event tape, alarm and
// request tables, reserved buffer, query queues) that the information timer writes.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

std::string GetKernelMemAndQueueInfo(std::int32_t Mode);

}  // namespace qardoa::krn

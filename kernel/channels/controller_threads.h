// The controller jobs: one thread per controller that is being programmed or read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: controller, radio and access-control channels
// The user of the job running for controller Id; false when none runs.
bool FindControllerJob(std::int32_t Id, std::string& User);
// Starts the job of request Code in Mode for controller Id on DM's connection; the job
// answers Link. Buffer carries the keys of mode 15.
bool InitControllerThread(TDM_44* DM, std::uint64_t Link, std::int32_t Id, std::int32_t Code, std::int32_t Mode,
                          const std::string& User, const std::vector<std::uint8_t>* Buffer);

}  // namespace qardoa::krn

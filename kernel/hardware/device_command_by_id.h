// An operator's command to one device addressed by its object id.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// pending: Device library binding and hardware start-up
// Buffer: the request body (ID, CMD, TEC, PAR1-3, PAR4 length and text) of Length bytes.
// Records its call and answers what a test set (true by default).
bool WorkSendCommandByDevId(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t link,
                            std::int32_t OperId, TDM_44* DM, const std::string& Info);

}  // namespace qardoa::krn

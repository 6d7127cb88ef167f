// The key operations of Vekra panels that an operator starts: comparing or erasing the
// panel's keys and codes by command 78, or a controller job that reads or loads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// Modes: 5 compare keys and codes, 10 erase them (both by command 78); 0 read them and 15
// load Buffer's keys (both by a controller job, only while none runs for the panel). False
// for a panel that is no Vekra panel of an allowed family or has firmware below 2.24(83).
bool GetInit_Controller(std::int32_t Id, std::int32_t Mode, std::int32_t Code, std::uint64_t Link,
                        const std::string& User, TDM_44* DM, const std::vector<std::uint8_t>* Buffer);

// The command-78 data of modes 5 (461) and 10 (462, 3) in a zero-filled 384-byte packet;
// the count of its bytes.
std::int32_t VekraKeyCommandData(std::int32_t Mode, std::vector<std::uint8_t>& Packet);

}  // namespace qardoa::krn

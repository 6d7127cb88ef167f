// Change kinds that follow reference data other than cards, keys, zones and devices:
// global parameters (14), users and user groups (15), scenario scripts (22), scheduled
// tasks (48) and customer schemes (52); and the request kinds by which a client asks for
// work on an access-control controller, a base station or a device (26 to 46, 49, 50).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

struct TChangeMsg;

// The device command of kinds 30, 49 and 50 (64,001 bytes, zero-filled, LE):
//   0 ID, 4 CMD, 8 TEC, 12 PAR1, 16 PAR2, 20 PAR3 (32-bit signed each),
//   24 length n of PAR4 and 28 PAR4 in the ANSI code page, only when PAR4 is not empty.
// The length handed on is 24 without PAR4, n + 28 with it; false (nothing built) for a
// PAR4 that does not fit.
inline constexpr std::size_t kDeviceCommandSize = 64001;
bool BuildDeviceCommand(const std::string& Xml, std::vector<std::uint8_t>& Buffer, std::int32_t& Length);

void ApplyParamsChange(TChangeMsg& M);
void ApplyProfileChange(TChangeMsg& M);
void ApplyScriptChange(TChangeMsg& M);
void ApplyTaskChange(TChangeMsg& M);
void ApplySchemesChange(TChangeMsg& M);
void ApplyControllerRequest(TChangeMsg& M);

}  // namespace qardoa::krn

// The tester's supervision of devices that report on their own: GSM object devices, mobile
// terminals and Contact ID objects that stay silent beyond their period go into alarm, and
// the answers of Yxol on-board units are watched and polled for.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// The automatic poll request of a Yxol unit, handed to the GPS/GSM message thread.
std::string YxolAutoPollRequest(std::int32_t UnitId, std::int32_t CommandIndex, const std::string& Phone);

}  // namespace qardoa::krn

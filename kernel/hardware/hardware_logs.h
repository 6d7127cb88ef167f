// The hardware log of the equipment walks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// One line of the hardware log about an object (-1 for none), with an event code and
// class bits.
void HW_WriteLogs(std::int32_t ObjId, std::int32_t EventCode, std::int32_t EventClass,
                  const std::string& Text);

// pending: hardware start-up
// One call of HW_WriteLogs, kept until the hardware log exists.
struct THwLogLine {
  std::int32_t ObjId = 0;
  std::int32_t EventCode = 0;
  std::int32_t EventClass = 0;
  std::string Text;
};
std::vector<THwLogLine> TakeHwLogLines();

}  // namespace qardoa::krn

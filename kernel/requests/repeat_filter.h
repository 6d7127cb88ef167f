// The repeat filter of a client link's handler: from the fifth repeat on, a request equal
// to the one served just before it (code, body length, link and body bytes) that follows
// it by less than 2 seconds is dropped. Codes 0, 1121, 1135 and 1312 are never filtered.
// Each served request restarts the 2-second window. The filter logs when it starts
// dropping and, at the next request that passes, how many it dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

class TRepeatFilter {
 public:
  static constexpr std::int32_t kPassedRepeats = 4;
  static constexpr double kWindowMs = 2000;

  explicit TRepeatFilter(TDateTime Start) : PrevRepMsgDT(Start) {}

  // Whether the request is served. LongBody: its body came whole in one long message and
  // is not kept for comparison.
  bool Pass(std::int16_t Code, std::span<const std::uint8_t> Body, std::uint64_t Link, bool LongBody,
            TDateTime Now, std::string_view NameThr);

  std::int32_t RepeatCount() const noexcept { return MsgRepCount; }

 private:
  void LogSwitchOff(std::string_view NameThr) const;
  void Keep(std::int16_t Code, std::span<const std::uint8_t> Body, std::uint64_t Link);

  std::int16_t fPrevCode = 0;
  std::int32_t fPrevLen = 0;
  std::uint64_t fPrevLink = 0;
  std::vector<std::uint8_t> fPrevBody;
  TDateTime PrevRepMsgDT;
  std::int32_t MsgRepCount = 0;
  bool fPass = true;
};

}  // namespace qardoa::krn

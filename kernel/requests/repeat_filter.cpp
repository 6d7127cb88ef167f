#include "kernel/requests/repeat_filter.h"

#include <algorithm>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {

namespace {

constexpr double kMsPerDay = 86400000.0;

bool NeverFiltered(std::int16_t Code) { return Code == 0 || Code == 1121 || Code == 1135 || Code == 1312; }

}  // namespace

void TRepeatFilter::LogSwitchOff(std::string_view NameThr) const {
  KrnLogInfo(Format("%s: Фильтр выключен. Выброшено - %d{%s}", NameThr, MsgRepCount - kPassedRepeats,
                    CorraCodeName(fPrevCode)));
}

void TRepeatFilter::Keep(std::int16_t Code, std::span<const std::uint8_t> Body, std::uint64_t Link) {
  fPrevCode = Code;
  fPrevLen = static_cast<std::int32_t>(Body.size());
  fPrevLink = Link;
  fPrevBody.assign(Body.begin(), Body.end());
}

bool TRepeatFilter::Pass(std::int16_t Code, std::span<const std::uint8_t> Body, std::uint64_t Link,
                         bool LongBody, TDateTime Now, std::string_view NameThr) {
  const bool prevPass = fPass;
  bool pass = true;
  const bool candidate = !NeverFiltered(Code) && Code == fPrevCode &&
                         static_cast<std::int32_t>(Body.size()) == fPrevLen && Link == fPrevLink;
  if (candidate && !std::equal(Body.begin(), Body.end(), fPrevBody.begin(), fPrevBody.end())) {
    if (!prevPass) LogSwitchOff(NameThr);
    MsgRepCount = 0;
    Keep(Code, Body, Link);
  } else if (candidate) {
    if ((Now - PrevRepMsgDT) * kMsPerDay < kWindowMs) {
      ++MsgRepCount;
      pass = MsgRepCount <= kPassedRepeats;
    } else {
      if (!prevPass) LogSwitchOff(NameThr);
      MsgRepCount = 0;
    }
  } else {
    if (!prevPass) LogSwitchOff(NameThr);
    MsgRepCount = 0;
    if (LongBody) {
      fPrevCode = 0;
      fPrevLen = 0;
      fPrevBody.clear();
    } else {
      Keep(Code, Body, Link);
    }
  }
  PrevRepMsgDT = Now;
  if (!pass && prevPass) KrnLogInfo(std::string(NameThr) + ": Включен фильтр сообщений...");
  fPass = pass;
  return pass;
}

}  // namespace qardoa::krn

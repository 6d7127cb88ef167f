// The GSM terminals that carry SMS notifications: the list the notification thread
// rebuilds once a minute with each terminal's queue and sent counters, the choice of a
// terminal that is not overloaded or stuck, and the cutting of a long text into parts.
// The routines that work on the thread's list are members of TKrnGsmNotify.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// use_for_notify values.
inline constexpr std::uint8_t kSenderUnusable = 0;
inline constexpr std::uint8_t kSenderFallback = 1;
inline constexpr std::uint8_t kSenderMarked = 2;
// A terminal with more SMS waiting than this is overloaded.
inline constexpr std::int32_t kSenderMaxQueue = 10;
// Longest text of one SMS: Latin (transliterated) and Cyrillic.
inline constexpr std::int32_t kSmsLimitLatin = 160;
inline constexpr std::int32_t kSmsLimitCyrillic = 70;

struct TRecSenderSMS {
  std::int32_t id = 0;
  std::uint8_t type_ = 0;
  std::uint8_t use_for_notify = kSenderUnusable;
  std::int32_t count_send = 0;
  std::int32_t count_send_prev = -1;  // -1: new in the list
  std::int32_t count_queue = 0;
  std::uint16_t wait = 0;
  std::string fnameBK;  // label of the device the terminal is connected to, 70 characters
  bool translit = true;
  TDateTime dtUpdate = 0;
};

// Overloaded (more than 10 waiting) or stuck (SMS waiting, none sent since the refresh).
bool IsSenderBusy(const TRecSenderSMS& Sender);

// The parts of Text, none longer than Limit characters: a text that fits goes whole;
// otherwise the first part ends with "...", every further part begins with "..." and all
// but the last end with it.
std::vector<std::string> SplitSmsText(const std::string& Text, std::int32_t Limit);

}  // namespace qardoa::krn

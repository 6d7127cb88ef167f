// Definitions the kernel shares with the replicator, built from this one source into a
// small library both link: the sections of the kernel-information answer, the status of
// an SMS carrying an operator's login data, and the parser of dated file names
// "yyyymmdd_<name>.log".
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

enum TKrninfoField : std::uint8_t {
  kifBundle,
  kifC112,
  kifBRENQ,
  kifMAXPATROL,
  kifOLVASH,
  kifPARSEC,
  kifQARDOSDK_SERVER,
  kifQARDOSDK_CLIENT,
  kifQARDOSDK,
  kifTRANSFER,
  kifEGTS,
  kifSMP,
  kifWardex,
};
inline constexpr std::size_t kKrninfoFieldCount = 13;

// A set of sections; on the wire an integer whose bit n stands for the field of value n.
using TKrninfoFields = std::bitset<kKrninfoFieldCount>;

struct HKrninfoFields {
  static std::uint32_t ToInteger(const TKrninfoFields& Fields) noexcept;
  // Bits above 12 are ignored.
  static TKrninfoFields FromInteger(std::uint32_t Value) noexcept;
};

// The status of the SMS that sends an operator's login data.
enum Status_AuthinfoSMS : std::int8_t {
  sasSendFailed = -7,
  sasModuleNotReady = -3,
  sasSendError = -1,
  sasNone = 0,
  sasSent = 1,
  sasSending = 5,
  sasAccepted = 9,
};

struct HStatus_AuthinfoSMS {
  static std::int32_t Code(Status_AuthinfoSMS Status) noexcept { return Status; }
  // The display text; "Status_AuthinfoSMS#<n>" for a value without one.
  static std::string ToString(Status_AuthinfoSMS Status);
};

// Matches "^([0-9]{4})(0[1-9]|1[0-2])(0[1-9]|1[0-9]|2[0-9]|3[0-1])_([a-zA-Z0-9]+).log"
// (anchored at the start only; the dot matches any character): Day := the date of the
// first three groups, Name := the fourth, true. Otherwise Name is empty and the answer
// false. Digits that form no calendar date raise the date conversion error.
bool ParseDatedLogName(const std::string& FileName, TDateTime& Day, std::string& Name);

}  // namespace qardoa::krn

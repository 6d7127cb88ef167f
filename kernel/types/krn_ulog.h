// The kernel's one-line writer into its dated per-topic logs (the key-holder log
// "logXoKey" above all), apart from the framework's application log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn::ULog {

enum TWriteMode : std::uint8_t {
  wmLog,  // extension "log"
  wmErr,  // extension "err"
};

struct TWriteModeHelper {
  static std::string toString(TWriteMode Mode);
};

struct TLog {
  // Appends Text and a line feed to today's file "<Name> yyyy_mm_dd.<log|err>" of the
  // dated kernel log folder, after "hh:mm:ss:zzz:: " when WithTime. Writes nothing while the
  // switch XoAndKeys is off or the equipment start is busy, or below the free-space guard.
  // Never raises.
  static void saveToFile(std::string_view Name, std::string_view Text, TWriteMode Mode,
                         bool WithTime) noexcept;
};

}  // namespace qardoa::krn::ULog

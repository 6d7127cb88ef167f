// TDeprecatedConfig: the read-only view of the open configuration file through which a
// program's migration hook picks up its settings of the old, ungrouped layout (plain keys
// with descriptive names in the program's section). Nothing is ever written through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "framework/base/exceptions.h"
#include "framework/config/properties_file.h"

namespace qardoa {

// Raised by a migration hook when the old layout was converted before: the program stops
// after the file is saved. The message is the time stamp of that conversion.
class EConfigAlreadyMigratedException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EConfigAlreadyMigratedException)
  explicit EConfigAlreadyMigratedException(TDateTime AMigrationTimestamp);
  TDateTime MigrationTimestamp() const noexcept { return fMigrationTimestamp; }

 private:
  TDateTime fMigrationTimestamp;
};

class TDeprecatedConfig {
 public:
  // A view of propsfile, which stays the caller's.
  explicit TDeprecatedConfig(TPropertiesFile& propsfile) : fCurrent(propsfile) {}

  // The key's value (the read is logged), or Def without a log line when the key is missing.
  std::string Read(std::string_view Section, std::string_view Key, std::string_view Def) const;
  std::string Read(std::string_view Section, std::string_view Key, const char* Def) const {
    return Read(Section, Key, std::string_view(Def));
  }
  // The value converted; Def when missing or not convertible.
  std::int32_t Read(std::string_view Section, std::string_view Key, std::int32_t Def) const;
  std::uint16_t Read(std::string_view Section, std::string_view Key, std::uint16_t Def) const;
  bool Read(std::string_view Section, std::string_view Key, bool Def) const;

  bool Check(std::string_view Section) const { return fCurrent.SectionExists(Section); }
  bool Check(std::string_view Section, std::string_view Key) const {
    return fCurrent.ValueExists(Section, Key);
  }

 private:
  TPropertiesFile& fCurrent;
};

}  // namespace qardoa

#include "framework/config/deprecated_config.h"

#include "framework/text/conversions.h"

namespace qardoa {

EConfigAlreadyMigratedException::EConfigAlreadyMigratedException(TDateTime AMigrationTimestamp)
    : Exception(DateTimeToStr(AMigrationTimestamp)), fMigrationTimestamp(AMigrationTimestamp) {}

std::string TDeprecatedConfig::Read(std::string_view Section, std::string_view Key,
                                    std::string_view Def) const {
  if (!fCurrent.ValueExists(Section, Key)) return std::string(Def);
  return fCurrent.ReadString(Section, Key, Def);
}

std::int32_t TDeprecatedConfig::Read(std::string_view Section, std::string_view Key,
                                     std::int32_t Def) const {
  return StrToIntOrDefault(Read(Section, Key, std::string_view()), Def);
}

std::uint16_t TDeprecatedConfig::Read(std::string_view Section, std::string_view Key,
                                      std::uint16_t Def) const {
  return StrToWordOrDefault(Read(Section, Key, std::string_view()), Def);
}

bool TDeprecatedConfig::Read(std::string_view Section, std::string_view Key, bool Def) const {
  return StrToBoolOrDefault(Read(Section, Key, std::string_view()), Def);
}

}  // namespace qardoa

#include "dbupdate/qrddbupdate/version_text.h"

#include "dbupdate/qrddbupdate/notification.h"
#include "framework/base/format.h"
#include "framework/text/integers.h"

namespace qardoa::dbup {

namespace {

// The next number: up to the first "." (taken off with it), else the whole rest, which
// stays.
std::int32_t VersionTakeNumber(std::string_view& Rest) {
  const std::size_t Dot = Rest.find('.');
  if (Dot == std::string_view::npos) return StrToInt(Rest);
  const std::int32_t Value = StrToInt(Rest.substr(0, Dot));
  Rest.remove_prefix(Dot + 1);
  return Value;
}

}  // namespace

TVersion VersionStringToTVersion(std::string_view Text) noexcept {
  if (Text.empty()) return {};
  try {
    TVersion Version;
    Version.FMajor = VersionTakeNumber(Text);
    Version.FMinor = VersionTakeNumber(Text);
    Version.FRelease = VersionTakeNumber(Text);
    return Version;
  } catch (...) {
    LogException("VersionStringToTVersion: " + ErrorMessage(std::current_exception()));
    return {};
  }
}

std::string VersionToVStr(const TVersion& Version) {
  return Format("%d.%d.%d", Version.FMajor, Version.FMinor, Version.FRelease);
}

std::string VersionInfoQuery(const TVersion& V) {
  return Format(
      "select first 1 vernumber from version_info where (vmajor = %d and vminor = %d and "
      "vrelease <= %d) or (vmajor = %d and vminor < %d) or (vmajor < %d) order by vmajor desc, "
      "vminor desc, vrelease desc, vernumber desc",
      V.FMajor, V.FMinor, V.FRelease, V.FMajor, V.FMinor, V.FMajor);
}

std::string BuildVersionInfoQuery(bool ByVersion, std::string_view Version) {
  if (!ByVersion || Version.empty()) return "select max(vernumber) from version_info";
  return VersionInfoQuery(VersionStringToTVersion(Version)) + ";";
}

}  // namespace qardoa::dbup

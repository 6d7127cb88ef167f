#include <tuple>

#include "kernel/globals/device_versions.h"

namespace qardoa::krn {

namespace {

auto VersionKey(std::int32_t Major, std::int32_t Minor, std::int32_t Release) {
  return std::make_tuple(Major, Minor, Release);
}

}  // namespace

void TVersion::Init(std::int32_t Major, std::int32_t Minor, std::int32_t Release) {
  FMajor = Major;
  FMinor = Minor;
  FRelease = Release;
}

bool TVersion::IsEmpty() const { return FMajor == 0 && FMinor == 0 && FRelease == 0; }

std::string TVersion::ToString() const {
  if (IsEmpty()) return {};
  std::string text = std::to_string(FMajor) + "." + std::to_string(FMinor);
  if (FRelease > 0) text += "(" + std::to_string(FRelease) + ")";
  return text;
}

bool TVersion::IsNotAbove(std::int32_t Major, std::int32_t Minor, std::int32_t Release) const {
  return VersionKey(FMajor, FMinor, FRelease) <= VersionKey(Major, Minor, Release);
}

bool TVersion::IsNotAboveDevice(const TDeviceVersionInfo& Info) const {
  return IsNotAbove(Info.major, Info.minor, Info.rel);
}

bool HDeviceVersionInfo::Check(const TVersion& Required, std::string_view Text) {
  const TVersion found = VersionStringToTVersion2(Text, u'V');
  return VersionKey(found.FMajor, found.FMinor, found.FRelease) >=
         VersionKey(Required.FMajor, Required.FMinor, Required.FRelease);
}

}  // namespace qardoa::krn

// A program or update version, and one update: ordered by version first, id second.
#pragma once

#include <cstdint>

namespace qardoa::dbup {

struct TVersion {
  std::int32_t FMajor = 0;
  std::int32_t FMinor = 0;
  std::int32_t FRelease = 0;
};

struct TUpdateInfo {
  std::int32_t FUpdateID = 0;
  TVersion FVersion;
};

}  // namespace qardoa::dbup

#include "helpers/qrdxlsx/library_info.h"

#include "framework/base/bundle_info.h"

namespace qardoa::helpers {

std::uint32_t QrdxlsxFileVersion() { return static_cast<std::uint32_t>(PackFileVersion(1, 0, 0, 1)); }

const std::string& QrdxlsxBuildInfo() {
  static const std::string text = DigitsOnly(kQrdxlsxBuildTime) + BundleInfo::Build();
  return text;
}

}  // namespace qardoa::helpers

// The version record of qrdxlsx.so: version 1.0.0.1, product "qrdxlsx", build time stamp
// 12.02.2024 12:00:00, no release notes.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::helpers {

inline constexpr const char* kQrdxlsxProductName = "qrdxlsx";
inline constexpr const char* kQrdxlsxBuildTime = "12.02.2024 12:00:00";

// Major, minor, release and build from the most significant byte down.
std::uint32_t QrdxlsxFileVersion();
// The build time stamp's digits followed by the framework's "[tool-chain]platform" text.
const std::string& QrdxlsxBuildInfo();

}  // namespace qardoa::helpers

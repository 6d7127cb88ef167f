// Dotted version texts ("3.8.1") and the query that finds an update number for a version.
#pragma once

#include <string>
#include <string_view>

#include "dbupdate/qrddbupdate/update_info.h"

namespace qardoa::dbup {

// Three numbers, each up to the next "." or the whole rest: "3.8" reads as 3.8.8,
// "3.8.1.5" as 3.8.1, "" as 0.0.0. A part that is no integer gives 0.0.0 and an exception
// line.
TVersion VersionStringToTVersion(std::string_view Text) noexcept;

// "major.minor.release" in plain decimal.
std::string VersionToVStr(const TVersion& Version);

// The highest update number of VERSION_INFO of the highest version not above V (no
// terminator).
std::string VersionInfoQuery(const TVersion& V);

// The highest update number of VERSION_INFO whose version is not above Version (with ";"), or, when
// ByVersion is false or the text is empty, the highest update number of all.
std::string BuildVersionInfoQuery(bool ByVersion, std::string_view Version);

}  // namespace qardoa::dbup

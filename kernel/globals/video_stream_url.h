// The address of a camera's video stream from its stored template.
#pragma once

#include <string>

namespace qardoa::krn {

// The template with its scheme ("http://" or "https://" kept, else "rtsp://" kept or
// added), the first "[ip]" and "[port]" (any letter case) replaced; "[user]" and "[pass]"
// replaced when the template holds either, otherwise user:password@ put after the scheme
// when one of them is given and the text holds no "@".
std::string BuildVideoStreamUrl(const std::string& Template, const std::string& User,
                                const std::string& Password, const std::string& Address,
                                const std::string& Port);

}  // namespace qardoa::krn

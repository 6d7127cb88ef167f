#include "kernel/globals/video_stream_url.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qardoa::krn {
namespace {

std::size_t FindNoCase(const std::string& Text, std::string_view Part) {
  const auto at = std::search(Text.begin(), Text.end(), Part.begin(), Part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return at == Text.end() ? std::string::npos : static_cast<std::size_t>(at - Text.begin());
}

bool ReplaceFirstNoCase(std::string& Text, std::string_view Part, const std::string& By) {
  const std::size_t at = FindNoCase(Text, Part);
  if (at == std::string::npos) return false;
  Text.replace(at, Part.size(), By);
  return true;
}

}  // namespace

std::string BuildVideoStreamUrl(const std::string& Template, const std::string& User,
                                const std::string& Password, const std::string& Address,
                                const std::string& Port) {
  std::string scheme = "rtsp://";
  std::string rest = Template;
  for (const std::string_view kept : {std::string_view("http://"), std::string_view("https://"),
                                      std::string_view("rtsp://")}) {
    if (Template.rfind(kept, 0) != 0) continue;
    scheme = std::string(kept);
    rest = Template.substr(kept.size());
    break;
  }
  std::string url = scheme + rest;
  ReplaceFirstNoCase(url, "[ip]", Address);
  ReplaceFirstNoCase(url, "[port]", Port);
  if (FindNoCase(url, "[user]") != std::string::npos || FindNoCase(url, "[pass]") != std::string::npos) {
    ReplaceFirstNoCase(url, "[user]", User);
    ReplaceFirstNoCase(url, "[pass]", Password);
  } else if ((!User.empty() || !Password.empty()) && url.find('@') == std::string::npos) {
    url.insert(scheme.size(), User + ":" + Password + "@");
  }
  return url;
}

}  // namespace qardoa::krn

#include "kernel/requests/app_registration.h"

#include <charconv>

#include "kernel/globals/plain_text.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/db_writer_link.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kAppObjectType = 144;
constexpr std::int32_t kAppObjectSubtype = 1;
constexpr std::int16_t kOtherKernelApp = 11;
constexpr std::int16_t kDbWriterKernelApp = 100;

}  // namespace

TRegistrationText ParseRegistrationText(const std::string& Text) {
  TRegistrationText result;
  std::string text = Text;
  const std::size_t guidAt = text.find("&&&&");
  if (guidAt != std::string::npos) {
    result.GuidGiven = true;
    const std::optional<TGuidBytes> guid = StringToGuid(text.substr(guidAt + 4));
    result.GuidValid = guid.has_value();
    if (guid) result.Guid = *guid;
    text.resize(guidAt);
  }
  const std::size_t flagsAt = text.find("@@@@");
  if (flagsAt == std::string::npos) {
    result.Version = text;
    return result;
  }
  result.Version = text.substr(0, flagsAt);
  const std::string_view flags = TrimBlanks(std::string_view(text).substr(flagsAt + 4));
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), value);
  if (!flags.empty() && ec == std::errc() && end == flags.data() + flags.size())
    result.Flags = static_cast<std::uint16_t>(value & 0xFFFF);
  return result;
}

void SetLinkAppId(TLinkInfo& li, std::int16_t AppCode) {
  if (AppCode == 0) return;
  TkrnObjCh* cache = kc.load();
  li.AppId = cache == nullptr
                 ? 0
                 : cache->Get_FirstObjIdByTypeSubtypeLA(kAppObjectType, kAppObjectSubtype, AppCode, "SetLinkAppId");
}

bool DbWriterKernelMayQueue(const TLinkInfo& li) {
  if (li.appType != kOtherKernelApp && li.appType != kDbWriterKernelApp) return false;
  if (li.LoadConnState() != lcsUserRegistered) return false;
  return li.appType == kOtherKernelApp || DbWriterKernelForwardingLink() == li.link;
}

}  // namespace qardoa::krn

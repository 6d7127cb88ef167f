#include "kernel/globals/kernel_services.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

std::atomic<bool> KrnLogTransfer{false};

namespace {

constexpr std::size_t kSecretLength = 32;

std::mutex gDefaultSecretLock;
std::string gDefaultSecret;

bool IsHexText(std::string_view Text) {
  for (const char c : Text) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsServiceCode(bool AllowService, std::int32_t Service, std::int32_t Digits) {
  return AllowService && Service >= 2 && Digits >= 2;
}

bool ClassSevenAfterCounted(std::int32_t EventClass, std::int32_t Code, std::int32_t Counter) {
  return EventClass == 7 && Code == 49 && Counter > 0;
}

void ReplaceAllIn(std::string& Text, std::string_view From, std::string_view To) {
  std::size_t at = 0;
  while ((at = Text.find(From, at)) != std::string::npos) {
    Text.replace(at, From.size(), To);
    at += To.size();
  }
}

void ReplaceFirstIn(std::string& Text, std::string_view From, std::string_view To) {
  const std::size_t at = Text.find(From);
  if (at != std::string::npos) Text.replace(at, From.size(), To);
}

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

std::size_t FindIgnoringCase(std::string_view Text, std::string_view What) {
  if (What.size() > Text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + What.size() <= Text.size(); ++at) {
    std::size_t i = 0;
    while (i < What.size() && LowerAscii(Text[at + i]) == LowerAscii(What[i])) ++i;
    if (i == What.size()) return at;
  }
  return std::string_view::npos;
}

bool StartsIgnoringCase(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() &&
         FindIgnoringCase(Text.substr(0, Prefix.size()), Prefix) == 0;
}

// Replaces the first occurrence of Placeholder, whatever its case.
void FillPlaceholder(std::string& Link, std::string_view Placeholder, std::string_view Value) {
  const std::size_t at = FindIgnoringCase(Link, Placeholder);
  if (at != std::string::npos) Link.replace(at, Placeholder.size(), Value);
}

void WriteTransferLine(std::string_view Log, std::uint64_t Id, const std::string& Indent,
                       std::string_view Text) {
  if (!KrnLogTransfer.load(std::memory_order_relaxed)) return;
  WriteToNamedLog(Log, "[" + std::to_string(Id) + "] " + Indent + std::string(Text), true, 0);
}

}  // namespace

bool IsValidPhoneNumber(std::string_view Text, bool Russian, bool AllowService) {
  std::int32_t digits = 0, plus = 0, service = 0, other = 0;
  for (const char c : Text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '+') {
      ++plus;
    } else if (c == '#' || c == '*') {
      ++service;
    } else {
      ++other;
    }
  }
  if (other > 0 || plus > 1) return false;
  if (Russian) {
    if (digits == 11 && ((plus == 0 && Text[0] == '8') || (plus == 1 && Text[1] == '7')))
      return true;
    return IsServiceCode(AllowService, service, digits);
  }
  if (plus == 0 && digits >= 2 && digits <= 18) return true;
  if (plus == 1 && digits >= 11 && digits <= 18) return true;
  return IsServiceCode(AllowService, service, digits);
}

void SetDefaultSecret(std::string_view Secret) {
  const std::lock_guard<std::mutex> lock(gDefaultSecretLock);
  gDefaultSecret = Secret;
}

std::string SecretOrDefault(std::string_view Text) {
  if (Text != "0" && Text.size() == kSecretLength) return std::string(Text);
  std::string secret;
  {
    const std::lock_guard<std::mutex> lock(gDefaultSecretLock);
    secret = gDefaultSecret;
  }
  if (secret.size() == kSecretLength && IsHexText(secret)) return secret;
  KrnLogError("SecretOrDefault",
              "Секрет по умолчанию не задан в настройках (нужно 32 шестнадцатеричных знака)");
  return {};
}

void CalcStateCounters(std::uint32_t Flags1, std::uint32_t Flags2, std::int32_t& PotNum,
                       std::uint32_t& PotMask, bool WithExtra) {
  if ((Flags1 & 0x10) && (!(Flags2 & 0x04) || WithExtra)) {
    PotNum = 2;
    PotMask = KrnPotNumToMask(2) + KrnPotNumToMask(4);
    if (WithExtra && (Flags2 & 0x04)) PotMask += KrnPotNumToMask(3);
  } else {
    PotNum = 3;
    PotMask = KrnPotNumToMask(3);
  }
  if (Flags2 & 0x08) PotMask = KrnPotNumToMask(10);
}

bool IsCountedEventCode(std::int32_t EventClass, std::int32_t Code, std::int32_t& Counter) {
  const bool counted = EventClass != 7 || Code == 30 || Code == 77 || Code == 78 ||
                       Code == 80 || Code == 91 || Code == 720;
  if (counted) {
    ++Counter;
    return true;
  }
  return ClassSevenAfterCounted(EventClass, Code, Counter);
}

bool IsCountedEventCode2(std::int32_t EventClass, std::int32_t Code, std::int32_t& Counter) {
  const bool counted =
      (EventClass != 3 && EventClass != 7) || Code == 34 || Code == 110 || Code == 146;
  if (counted) {
    ++Counter;
    return true;
  }
  return ClassSevenAfterCounted(EventClass, Code, Counter);
}

bool IsSpecialEventCode(std::int32_t Code) noexcept {
  return Code == 301 || Code == 591 || Code == 610 || Code == 614 || Code == 837;
}

std::string DevFilesFolder(std::int32_t Id) {
  if (Id <= 0) return "DevFiles";
  char number[16];
  std::snprintf(number, sizeof number, "%.06d", Id);
  return std::string("DevFiles/") + number;
}

void PrepareMSG(std::string& Text) {
  try {
    std::string text(TrimBlanks(Text));
    ReplaceAllIn(text, "+xm=sc01STATUS", "STATUS");
    ReplaceAllIn(text, "\r\r\n", "-");
    ReplaceAllIn(text, "\r\n", "-");
    ReplaceAllIn(text, "\r", "-");
    while (text.find("--") != std::string::npos) ReplaceAllIn(text, "--", "-");
    ReplaceFirstIn(text, "GPS:", "*");
    ReplaceFirstIn(text, "*-", "*");
    ReplaceAllIn(text, ", ", ",");
    ReplaceAllIn(text, "* ", "*");
    ReplaceAllIn(text, " -", "-");
    ReplaceAllIn(text, "-+", "-");
    while (text.ends_with('-')) text.pop_back();
    while (text.ends_with(',')) text.pop_back();
    Text = std::move(text);
  } catch (const std::exception& e) {
    KrnLogError("PrepareMSG", e.what());
  }
}

std::string BuildVideoCamUrl(std::string& Link, std::string_view Template,
                             std::string_view User, std::string_view Password,
                             std::string_view Ip, std::string_view Port) {
  Link = Template;
  std::string_view scheme = "rtsp://";
  if (StartsIgnoringCase(Link, "http://")) {
    scheme = "http://";
  } else if (StartsIgnoringCase(Link, "https://")) {
    scheme = "https://";
  } else if (!StartsIgnoringCase(Link, scheme)) {
    Link.insert(0, scheme);
  }
  FillPlaceholder(Link, "[ip]", Ip);
  FillPlaceholder(Link, "[port]", Port);
  const bool hasUser = FindIgnoringCase(Template, "[user]") != std::string_view::npos;
  const bool hasPass = FindIgnoringCase(Template, "[pass]") != std::string_view::npos;
  if (hasUser || hasPass) {
    if (hasUser) FillPlaceholder(Link, "[user]", User);
    if (hasPass) FillPlaceholder(Link, "[pass]", Password);
  } else if ((!User.empty() || !Password.empty()) && Link.find('@') == std::string::npos) {
    Link.insert(scheme.size(), std::string(User) + ":" + std::string(Password) + "@");
  }
  return Link;
}

void i_TransferServer(std::uint64_t Id, std::string_view Text, std::int32_t Depth) {
  std::string indent;
  if (Depth > 0) indent = "|" + std::string(static_cast<std::size_t>(Depth) * 2, ' ');
  WriteTransferLine("i_TransferServer", Id, indent, Text);
}

void i_TransferClient(std::uint64_t Id, std::string_view Text, std::int32_t Depth) {
  std::string indent;
  for (std::int32_t i = 0; i < Depth; ++i) indent += "|  ";
  WriteTransferLine("i_TransferClient", Id, indent, Text);
}

}  // namespace qardoa::krn

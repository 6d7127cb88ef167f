#include "framework/kernelsvc/user_pass.h"

#include <atomic>

#include "framework/base/format.h"
#include "framework/kernelsvc/secure_random.h"
#include "framework/text/code_page.h"
#include "framework/text/utf8_chars.h"

namespace qardoa {

namespace {

std::atomic<std::uint32_t> gUserPassKey{DefaultUserPassKey};

constexpr std::uint32_t RandomDraws = 8;
constexpr std::int32_t Attempts = 100;

// The first characters of a pair: printable ASCII without the apostrophe.
constexpr bool IsCandidate(char32_t C) { return C > 32 && C < 127 && C != U'\''; }

// The shift of the second character, -32..31, from the first character and the key.
std::int64_t Shift(char32_t First, std::uint32_t Key) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(First) ^ Key) & 63u) - 32;
}

bool IsStorable(std::int64_t Code) {
  if (Code <= 32 || Code == U'\'' || Code == 127) return false;
  if (Code >= 128 && Code < 160) return false;  // C1 controls
  if (Code >= 0xD800 && Code <= 0xDFFF) return false;
  return Code <= 0x10FFFF;
}

// The second character for Char after First, or -1 when the pair does not fit. An ASCII
// character keeps an ASCII pair, so ASCII passwords stay ASCII when stored.
std::int64_t Second(char32_t Char, char32_t First, std::uint32_t Key) {
  const std::int64_t code = static_cast<std::int64_t>(Char) + Shift(First, Key);
  if (!IsStorable(code)) return -1;
  if ((Char < 128) != (code < 128)) return -1;
  return code;
}

void EncodeChar(std::u32string& Out, char32_t Char, std::uint32_t Key) {
  constexpr char32_t Low = 33;
  constexpr char32_t High = 127;
  for (std::uint32_t draw = 0; draw < RandomDraws; ++draw) {
    const char32_t first = Low + SecureRandom(High - Low);
    if (!IsCandidate(first)) continue;
    if (const std::int64_t second = Second(Char, first, Key); second >= 0) {
      Out.push_back(first);
      Out.push_back(static_cast<char32_t>(second));
      return;
    }
  }
  for (char32_t first = Low; first < High; ++first) {
    if (!IsCandidate(first)) continue;
    if (const std::int64_t second = Second(Char, first, Key); second >= 0) {
      Out.push_back(first);
      Out.push_back(static_cast<char32_t>(second));
      return;
    }
  }
  // The character itself stays out of the message: it is part of a password.
  throw EUserPassEncodeException(
      Format("Failed to encode userpass-char \"*\" >%u tries", RandomDraws + (High - Low)));
}

}  // namespace

std::uint32_t UserPassKey() { return gUserPassKey.load(std::memory_order_relaxed); }
void SetUserPassKey(std::uint32_t Value) { gUserPassKey.store(Value, std::memory_order_relaxed); }

std::string EncodeUserPass(const std::string& Password) {
  const std::uint32_t key = UserPassKey();
  const std::u32string chars = Utf8ToChars(Password);
  for (std::int32_t attempt = 1; attempt <= Attempts; ++attempt) {
    std::u32string stored;
    stored.reserve(chars.size() * 2);
    for (char32_t c : chars) EncodeChar(stored, c, key);
    std::string text = CharsToUtf8(stored);
    if (DecodeUserPass(text) == Password) return text;
  }
  throw EUserPassEncodeException(Format("Failed to encode userpass >%d tries", Attempts));
}

std::string DecodeUserPass(const std::string& Stored) {
  const std::uint32_t key = UserPassKey();
  const std::u32string chars = Utf8ToChars(Stored);
  std::u32string password;
  password.reserve(chars.size() / 2);
  for (std::size_t i = 0; i + 1 < chars.size(); i += 2) {
    const std::int64_t code = static_cast<std::int64_t>(chars[i + 1]) - Shift(chars[i], key);
    const bool valid = code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    password.push_back(valid ? static_cast<char32_t>(code) : kReplacementChar);
  }
  return CharsToUtf8(password);
}

}  // namespace qardoa

#include "framework/text/conversions.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "framework/base/root_services.h"

namespace qardoa {
namespace {

void StoreShortStr(std::string_view Text, std::uint8_t* Dest, std::size_t MaxLength,
                   CodePage Page) {
  Dest[0] = static_cast<std::uint8_t>(EncodeInto(Text, Page, Dest + 1, MaxLength));
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The integer syntax shared by every parser, for a signed width of Bits (32 or 64).
std::optional<std::int64_t> ParseInteger(std::string_view S, int Bits) {
  std::size_t pos = S.find_first_not_of(' ');
  if (pos == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (S[pos] == '+' || S[pos] == '-') {
    negative = S[pos] == '-';
    ++pos;
  }
  std::string_view rest = S.substr(pos);
  bool hex = false;
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    hex = true;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    hex = true;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;

  const std::uint64_t widthMask = Bits >= 64 ? ~0ULL : (1ULL << Bits) - 1;
  // Decimal values must fit the signed width; hexadecimal ones its bit pattern.
  const std::uint64_t limit =
      hex ? widthMask : (1ULL << (Bits - 1)) - (negative ? 0 : 1);
  const std::uint64_t base = hex ? 16 : 10;
  std::uint64_t magnitude = 0;
  for (const char c : rest) {
    const int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / base) return std::nullopt;
    magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
  }
  std::uint64_t bits = negative ? (0 - magnitude) & widthMask : magnitude;
  // Sign-extend the width's bit pattern.
  if (Bits < 64 && (bits >> (Bits - 1)) != 0) bits |= ~widthMask;
  return static_cast<std::int64_t>(bits);
}

// Collects the dump; drops what is appended while suppressed.
class DumpAppender {
 public:
  void Append(std::string_view S) {
    if (!fSuppressed) fText.append(S);
  }
  void Append(std::size_t Count, char C) {
    if (!fSuppressed) fText.append(Count, C);
  }
  void SetSuppressed(bool Value) { fSuppressed = Value; }
  std::string Take() { return std::move(fText); }

 private:
  std::string fText;
  bool fSuppressed = false;
};

// Reports the module's end to the framework's call trace.
struct ModuleFinalization {
  ~ModuleFinalization() { TraceCall("Orvex.Utils.Convert", "finalization", ""); }
} const kModuleFinalization;

}  // namespace

std::string ShortStrToStr(std::span<const std::uint8_t> Field, CodePage Page) {
  if (Field.empty()) return {};
  const std::size_t length = std::min<std::size_t>(Field[0], Field.size() - 1);
  return DecodeBytes(Field.data() + 1, length, Page);
}

void StrToShortStr(std::string_view Text, std::uint8_t* Dest, std::uint8_t Size, CodePage Page) {
  const std::size_t maxLength = static_cast<std::uint8_t>(Size - 1);
  StoreShortStr(Text, Dest, maxLength, Page);
}

void StrToShortStrClamped(std::string_view Text, std::uint8_t* Dest, std::int32_t Size,
                          CodePage Page) {
  const std::size_t maxLength =
      Size >= 1 && Size <= 256 ? static_cast<std::size_t>(Size - 1) : kShortStrMaxLength;
  StoreShortStr(Text, Dest, maxLength, Page);
}

void StrToShortStr(std::string_view Text, std::span<std::uint8_t> Field, CodePage Page) {
  if (Field.empty()) return;
  StoreShortStr(Text, Field.data(), std::min(Field.size() - 1, kShortStrMaxLength), Page);
}

void BufToShortStr(const std::uint8_t* Src, std::int32_t Count, std::uint8_t* Dest,
                   std::int32_t MaxLength) {
  const std::int32_t length =
      std::clamp(std::min(Count, MaxLength), 0, static_cast<std::int32_t>(kShortStrMaxLength));
  Dest[0] = static_cast<std::uint8_t>(length);
  if (length > 0) std::copy_n(Src, length, Dest + 1);
}

std::string BufToStr(const std::uint8_t* Buf, std::uint32_t MaxCount) {
  std::string out;
  if (Buf == nullptr) return out;
  for (std::uint32_t i = 0; i < MaxCount && Buf[i] != 0; ++i) AppendUtf8(out, Buf[i]);
  return out;
}

std::string BufToStrCodepage(const std::uint8_t* Buf, std::int32_t Count) {
  if (Buf == nullptr || Count <= 0) return {};
  return DecodeBytes(Buf, static_cast<std::size_t>(Count), KernelCodePage());
}

std::int32_t StrToBufCodepage(std::uint8_t* Dest, std::size_t DestSize, std::string_view Text) {
  if (Dest == nullptr) return 0;
  return static_cast<std::int32_t>(EncodeInto(Text, KernelCodePage(), Dest, DestSize));
}

bool TryStrToCodepage(std::string_view Text, std::string& Out, bool SkipBom, CodePage Page) {
  Out.clear();
  if (Text.empty()) return true;
  std::string_view source = Text;
  if (SkipBom && source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  std::string bytes = EncodeText(source, Page);
  if (!bytes.empty() && Utf8CharCount(DecodeBytes(bytes, Page)) == bytes.size()) {
    Out = std::move(bytes);
    return true;
  }
  Out.assign(Text);
  return false;
}

std::string CodepageToStr(std::string_view Bytes, bool AddBom, CodePage Page) {
  std::string text = AddBom ? std::string("\xEF\xBB\xBF") : std::string();
  text += DecodeBytes(Bytes, Page);
  return text;
}

std::int32_t StrToIntOrDefault(std::string_view S, std::int32_t Def) {
  const auto value = ParseInteger(S, 32);
  return value ? static_cast<std::int32_t>(*value) : Def;
}

std::uint32_t StrToUInt32OrDefault(std::string_view S, std::uint32_t Def) {
  const auto value = ParseInteger(S, 64);
  return value ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value)) : Def;
}

std::int64_t StrToInt64OrDefault(std::string_view S, std::int64_t Def,
                                 const std::function<std::int64_t(std::int64_t)>& Adjust) {
  const auto value = ParseInteger(S, 64);
  if (!value) return Def;
  if (!Adjust) return *value;
  try {
    return Adjust(*value);
  } catch (...) {
    return Def;
  }
}

std::uint16_t StrToWordOrDefault(std::string_view S, std::uint16_t Def) {
  const auto value = ParseInteger(S, 32);
  return value ? static_cast<std::uint16_t>(static_cast<std::uint64_t>(*value)) : Def;
}

bool StrToBoolOrDefault(std::string_view S, bool Def) {
  if (const auto value = ParseInteger(S, 64)) return *value != 0;
  const auto equalsNoCase = [S](std::string_view Word) {
    return S.size() == Word.size() &&
           std::equal(S.begin(), S.end(), Word.begin(), [](char A, char B) {
             return (A >= 'A' && A <= 'Z' ? A - 'A' + 'a' : A) == B;
           });
  };
  if (equalsNoCase("true")) return true;
  if (equalsNoCase("false")) return false;
  return Def;
}

std::string IPv4ToStr(std::uint32_t Address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", Address & 0xFF, (Address >> 8) & 0xFF,
                (Address >> 16) & 0xFF, Address >> 24);
  return text;
}

std::string BytesToHexDump(const void* Data, std::uint32_t Count, bool WithAddress,
                           std::uint8_t BytesPerLine, std::uint32_t Limit, bool WithOffsets,
                           char Separator) {
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  const std::uint32_t perLine = BytesPerLine;
  DumpAppender out;
  char field[32];

  if (WithAddress) {
    std::snprintf(field, sizeof field, "0x%llX:%u",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Data)), Count);
    out.Append(field);
  }
  if (WithOffsets && perLine != 0) {
    out.Append("\n");
    out.Append(10, '-');
    for (std::uint32_t i = 0; i < perLine; ++i) {
      std::snprintf(field, sizeof field, "-%02X", i);
      out.Append(field);
    }
  }
  if (bytes == nullptr) Count = 0;

  std::uint32_t column = 1;
  for (std::uint32_t i = 0; i < Count; ++i) {
    if (Limit != 0 && i >= Limit) {
      if (perLine == 0) {
        out.Append("...");
        break;
      }
      const std::uint32_t remaining = Count - i;
      if (remaining == perLine) {
        // The last line comes next: mark the skipped middle with a row of dots.
        column = 1;
        out.SetSuppressed(false);
        out.Append("\n");
        if (WithOffsets) out.Append(10, '.');
        for (std::uint32_t k = 0; k < perLine; ++k) out.Append(" ..");
      } else {
        out.SetSuppressed(remaining > perLine);
      }
    }
    if (perLine != 0) {
      if (column == 1) {
        out.Append("\n");
        if (WithOffsets) {
          std::snprintf(field, sizeof field, "%010u-", i);
          out.Append(field);
        }
      }
      column = column % perLine + 1;
    }
    std::snprintf(field, sizeof field, "%02X", bytes[i]);
    out.Append(field);
    out.Append(1, Separator);
  }
  if (WithOffsets && perLine != 0) {
    out.Append("\n");
    out.Append(3 * perLine + 10, '-');
  }
  return out.Take();
}

}  // namespace qardoa

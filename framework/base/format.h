// The framework's printf-style formatter.
//
// Format("%s(%s) = %d -> 0x%x", …) with the framework's conventions: a conversion is
// "%" [index ":"] ["-"] [width] ["." precision] type, where width and precision may be
// "*" (taken from the arguments) and type is one of
//   d  signed decimal (precision = minimum digits)
//   u  unsigned decimal; a negative argument shows its two's complement of the
//      argument's own width (so -1 of a 32-bit int is 4294967295)
//   x  hexadecimal with upper-case digits, same rule as "u" for negatives
//   s  text (precision = maximum characters)
//   f, e, g  floating point; n  fixed with thousands separators
//   p  pointer, 16 upper-case hex digits
//   %  a literal percent sign
// Arguments are type-checked: a conversion that does not fit its argument, or a
// missing argument, raises EFormatError (a programming error, caught by tests).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qardoa {

class TFormatArg {
 public:
  enum class TKind : std::uint8_t { Int, UInt, Float, Text, Pointer };

  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  TFormatArg(T v) noexcept : fBits(sizeof(T) * 8) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      fKind = TKind::Int;
      fInt = v;
    } else {
      fKind = TKind::UInt;
      fUInt = v;
    }
  }
  TFormatArg(bool v) noexcept : fKind(TKind::Int), fBits(8), fInt(v ? 1 : 0) {}
  TFormatArg(char v) : fKind(TKind::Text), fText(1, v) {}
  TFormatArg(double v) noexcept : fKind(TKind::Float), fFloat(v) {}
  TFormatArg(float v) noexcept : fKind(TKind::Float), fFloat(v) {}
  TFormatArg(long double v) noexcept : fKind(TKind::Float), fFloat(static_cast<double>(v)) {}
  TFormatArg(const char* v) : fKind(TKind::Text), fText(v ? v : "") {}
  TFormatArg(std::string_view v) : fKind(TKind::Text), fText(v) {}
  TFormatArg(const std::string& v) : fKind(TKind::Text), fText(v) {}
  TFormatArg(const void* v) noexcept
      : fKind(TKind::Pointer), fBits(64), fUInt(reinterpret_cast<std::uintptr_t>(v)) {}

  TKind Kind() const noexcept { return fKind; }
  int Bits() const noexcept { return fBits; }
  std::int64_t Int() const noexcept { return fInt; }
  std::uint64_t UInt() const noexcept { return fUInt; }
  double Float() const noexcept { return fFloat; }
  const std::string& Text() const noexcept { return fText; }

 private:
  TKind fKind;
  int fBits = 64;
  std::int64_t fInt = 0;
  std::uint64_t fUInt = 0;
  double fFloat = 0;
  std::string fText;
};

// Formats Fmt with an argument list built elsewhere (the array form of Format).
std::string FormatArgs(std::string_view Fmt, std::span<const TFormatArg> Args);

template <class... A>
std::string Format(std::string_view Fmt, const A&... Args) {
  const std::array<TFormatArg, sizeof...(A)> list{TFormatArg(Args)...};
  return FormatArgs(Fmt, list);
}

}  // namespace qardoa

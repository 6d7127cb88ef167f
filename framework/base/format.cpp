#include "framework/base/format.h"

#include <cinttypes>
#include <cstdio>

#include "framework/base/exceptions.h"

namespace qardoa {

namespace {

struct TSpec {
  bool leftAlign = false;
  int width = -1;
  int precision = -1;
  char type = 0;
};

[[noreturn]] void Invalid(std::string_view Fmt) {
  throw EFormatError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

// printf of one value with the conversion's alignment, width and precision.
template <class T>
std::string PrintOne(const TSpec& Spec, const char* Conversion, T Value) {
  std::string pattern = "%";
  if (Spec.leftAlign) pattern += '-';
  if (Spec.width >= 0) pattern += std::to_string(Spec.width);
  if (Spec.precision >= 0) pattern += "." + std::to_string(Spec.precision);
  pattern += Conversion;
  const int n = std::snprintf(nullptr, 0, pattern.c_str(), Value);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern.c_str(), Value);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Pad(const TSpec& Spec, std::string Text) {
  if (Spec.width > 0 && Text.size() < static_cast<size_t>(Spec.width)) {
    const std::string fill(static_cast<size_t>(Spec.width) - Text.size(), ' ');
    Text = Spec.leftAlign ? Text + fill : fill + Text;
  }
  return Text;
}

// The argument's bits as an unsigned number of its own width.
std::uint64_t AsUnsigned(const TFormatArg& Arg) {
  if (Arg.Kind() == TFormatArg::TKind::UInt || Arg.Kind() == TFormatArg::TKind::Pointer)
    return Arg.UInt();
  const auto bits = static_cast<std::uint64_t>(Arg.Int());
  return Arg.Bits() >= 64 ? bits : bits & ((std::uint64_t{1} << Arg.Bits()) - 1);
}

std::string GroupThousands(std::string Fixed) {
  const size_t start = (!Fixed.empty() && Fixed[0] == '-') ? 1 : 0;
  size_t end = Fixed.find('.');
  if (end == std::string::npos) end = Fixed.size();
  for (size_t i = end; i > start + 3; i -= 3) Fixed.insert(i - 3, 1, ',');
  return Fixed;
}

std::string Convert(std::string_view Fmt, const TSpec& Spec, const TFormatArg& Arg) {
  using K = TFormatArg::TKind;
  const bool integral = Arg.Kind() == K::Int || Arg.Kind() == K::UInt;
  switch (Spec.type) {
    case 'd':
      if (!integral) Invalid(Fmt);
      if (Arg.Kind() == K::UInt) return PrintOne(Spec, PRIu64, Arg.UInt());
      return PrintOne(Spec, PRId64, Arg.Int());
    case 'u':
      if (!integral) Invalid(Fmt);
      return PrintOne(Spec, PRIu64, AsUnsigned(Arg));
    case 'x':
      if (!integral && Arg.Kind() != K::Pointer) Invalid(Fmt);
      return PrintOne(Spec, PRIX64, AsUnsigned(Arg));
    case 'p': {
      if (Arg.Kind() != K::Pointer && Arg.Kind() != K::UInt) Invalid(Fmt);
      TSpec bare{Spec.leftAlign, Spec.width, 16, 'x'};
      return PrintOne(bare, PRIX64, Arg.UInt());
    }
    case 's': {
      if (Arg.Kind() != K::Text) Invalid(Fmt);
      std::string text = Arg.Text();
      if (Spec.precision >= 0 && text.size() > static_cast<size_t>(Spec.precision))
        text.resize(static_cast<size_t>(Spec.precision));
      return Pad(Spec, std::move(text));
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n': {
      if (Arg.Kind() != K::Float) Invalid(Fmt);
      if (Spec.type == 'n') {
        TSpec fixed{false, -1, Spec.precision >= 0 ? Spec.precision : 2, 'f'};
        return Pad(Spec, GroupThousands(PrintOne(fixed, "f", Arg.Float())));
      }
      TSpec real = Spec;
      if (real.precision < 0 && real.type != 'g') real.precision = 2;
      const char conv[2] = {real.type == 'e' ? 'E' : real.type, '\0'};
      return PrintOne(real, conv, Arg.Float());
    }
    default:
      Invalid(Fmt);
  }
}

}  // namespace

std::string FormatArgs(std::string_view Fmt, std::span<const TFormatArg> Args) {
  std::string out;
  size_t next = 0;
  size_t i = 0;
  auto takeInt = [&]() -> int {
    if (next >= Args.size() || Args[next].Kind() != TFormatArg::TKind::Int) Invalid(Fmt);
    return static_cast<int>(Args[next++].Int());
  };
  auto readNumber = [&]() -> int {
    int value = 0;
    while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
      if (value > 100000) Invalid(Fmt);
      value = value * 10 + (Fmt[i++] - '0');
    }
    return value;
  };
  while (i < Fmt.size()) {
    const char c = Fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= Fmt.size()) Invalid(Fmt);
    if (Fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    TSpec spec;
    // Optional argument index "N:".
    const size_t save = i;
    if (Fmt[i] >= '0' && Fmt[i] <= '9') {
      const int index = readNumber();
      if (i < Fmt.size() && Fmt[i] == ':') {
        next = static_cast<size_t>(index);
        ++i;
      } else {
        i = save;
      }
    }
    if (i < Fmt.size() && Fmt[i] == '-') {
      spec.leftAlign = true;
      ++i;
    }
    if (i < Fmt.size() && Fmt[i] == '*') {
      spec.width = takeInt();
      ++i;
      if (spec.width < 0) {  // a negative width from the arguments aligns left
        spec.leftAlign = true;
        spec.width = -spec.width;
      }
    } else if (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
      spec.width = readNumber();
    }
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      if (i < Fmt.size() && Fmt[i] == '*') {
        spec.precision = takeInt();
        ++i;
      } else {
        spec.precision = readNumber();
      }
    }
    if (i >= Fmt.size()) Invalid(Fmt);
    char type = Fmt[i++];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
    spec.type = type;
    if (next >= Args.size()) Invalid(Fmt);
    out += Convert(Fmt, spec, Args[next++]);
  }
  return out;
}

}  // namespace qardoa

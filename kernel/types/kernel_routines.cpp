#include "kernel/types/kernel_routines.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/base/exceptions.h"
#include "framework/text/conversions.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kCommentedTextMax = 255;

std::int32_t WholeNumberOf(const std::string& Piece) {
  std::int32_t value = 0;
  if (!TryStrToInt32(Piece, value)) {
    throw EConvertError("'" + Piece + "' is not a valid integer value");
  }
  return value;
}

void FlushRun(std::string& Out, std::int32_t Start, std::int32_t Last) {
  if (Start == 0) return;
  if (!Out.empty()) Out += ',';
  Out += std::to_string(Start);
  if (Last == 0) return;
  Out += Last - Start == 1 ? "," : "-";
  Out += std::to_string(Last);
}

std::string ComputeAppDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

const std::string& AppDir() {
  static const std::string dir = ComputeAppDir();
  return dir;
}

bool SameMoment(TDateTime A, TDateTime B) { return std::fabs(A - B) * 86400.0 < 0.5; }

}  // namespace

std::string KrnCompactNumberList(const std::string& Text) {
  std::string out;
  if (Text.empty()) return out;
  std::int32_t start = 0;
  std::int32_t last = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = Text.find(',', from);
    const std::int32_t n = WholeNumberOf(Text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (start == 0) {
      start = n;
    } else if (n == (last == 0 ? start : last) + 1) {
      last = n;
    } else {
      FlushRun(out, start, last);
      start = n;
      last = 0;
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  FlushRun(out, start, last);
  return out;
}

std::string KrnKeyListText(std::int32_t Count, const std::string& List) {
  if (Count <= 0) return "Ключей - 0";
  return "Ключей - " + std::to_string(Count) + ": " + KrnCompactNumberList(List);
}

std::string KrnStripOuterQuotes(const std::string& Text) {
  std::string out = Text;
  while (!out.empty() && (out.front() == '"' || out.front() == '{')) {
    out.erase(0, 1);
    if (!out.empty()) out.pop_back();
  }
  return out;
}

std::string KrnRemoveSpacesOutsideQuotes(const std::string& Text) {
  std::string out;
  bool inside = false;
  for (const char c : Text) {
    if (c == '"') inside = !inside;
    const bool space = c == ' ' || (c >= '\t' && c <= '\r');
    if (space && !inside) continue;
    out += c;
  }
  return out;
}

std::string KrnServerParamsText(std::int32_t Slot, std::int32_t Action, const std::string& Ip,
                                const std::string& Port) {
  if (Slot < 0 || Slot > 7 || Action < 0 || Action > 6) return {};
  const std::string number = std::to_string(Slot < 4 ? Slot + 1 : Slot - 3);
  const std::string head = number + " (" + (Slot < 4 ? "Ethernet/Wi-Fi" : "GPRS") + ")";
  const std::string address = ": IP-адрес " + Ip + ", Порт " + Port;
  switch (Action) {
    case 0:
      return "Записать в параметры сервера №" + head + (Ip.empty() ? "" : address);
    case 1:
      return "Параметры сервера №" + head + " записаны";
    case 2:
      return "Cервер №" + head;
    case 3:
      return "Параметры сервера №" + head + address;
    case 4:
      return "Параметры сервера №" + head + address + " получены";
    case 5:
      return "Сервер №" + head + address;
    default:
      return "Запросить параметры подключения для сервера №" + head;
  }
}

std::string KrnAddrToStr(const addr_t& Addr) {
  std::string out;
  for (const std::uint16_t node : Addr.UsedNodes()) {
    out += out.empty() ? "[" : ".";
    out += std::to_string(node);
  }
  return out.empty() ? out : out + "]";
}

std::string KrnAppendComment(const std::string& Text, const std::string& Comment) {
  if (TrimBlanks(Comment).empty()) return Text;
  std::u32string chars = Utf8ToChars(Text + " (" + Comment + ")");
  if (chars.size() > kCommentedTextMax) chars.resize(kCommentedTextMax);
  return CharsToUtf8(chars);
}

std::uint32_t KrnVekraKeyHash(const TVekraKeyRec& Key) {
  std::uint8_t bytes[sizeof(TVekraKeyRec)];
  std::memcpy(bytes, &Key, sizeof bytes);
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < 12; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

bool KrnVekraKeyRecEqual(const TVekraKeyRec& A, const TVekraKeyRec& B) {
  return std::memcmp(&A, &B, sizeof(TVekraKeyRec)) == 0;
}

bool KrnVekraKeyCodeEqual(const TVekraKeyRec& A, const TVekraKeyRec& B) { return A.Key == B.Key; }

std::string KrnGetAppDir() { return AppDir(); }

TDateTime KrnLocalToUTC(TDateTime Value) {
  if (!(Value > 0)) return Value;
  try {
    const TDateTime utc = LocalToUTC(Value);
    // A local time skipped by a daylight-saving change does not come back.
    return SameMoment(UTCToLocalTime(utc), Value) ? utc : Value;
  } catch (const std::exception&) {
    return Value;
  }
}

TDateTime KrnUTCToLocal(TDateTime Value) {
  if (!(Value > 0)) return Value;
  try {
    return UTCToLocalTime(Value);
  } catch (const std::exception&) {
    return Value;
  }
}

void KrnRoutinesInit() { AppDir(); }

}  // namespace qardoa::krn

// The kernel's readers of hex, decimal and address texts from device packets, client
// messages and settings.
// Invariants: a buffer read is never written past its size; a text read whole writes back
// as the same upper-case hex; no reader raises.
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/hex_texts.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  // The first byte sizes the caller's buffer, as packet fields of fixed size do.
  const std::size_t room = Data[0];
  const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);

  std::vector<std::uint8_t> guarded(room + 16, 0xA5);
  std::int32_t count = -1;
  const bool whole = krn::HexStrToBuf(text, std::span<std::uint8_t>(guarded.data(), room), count);
  for (std::size_t i = room; i < guarded.size(); ++i) {
    Check(guarded[i] == 0xA5, "HexStrToBuf wrote past the buffer");
  }
  if (whole) Check(count >= 0 && static_cast<std::size_t>(count) <= room, "a count beyond the buffer");

  std::vector<std::uint8_t> bytes;
  if (krn::HexStr2BA(text, bytes) && !bytes.empty() && bytes.size() <= 65535 &&
      text.size() % 2 == 0) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Check(krn::BufToHexStr(bytes) == upper, "a hex text that writes back otherwise");
  }

  std::vector<std::uint8_t> stream;
  krn::HexStrToStream(text, stream);
  Check(stream.size() == (text.size() % 2 == 0 ? text.size() / 2 : 0), "a stream of another length");

  (void)krn::UCS2ToANSI(text);
  (void)krn::HexToInt(text);
  (void)krn::isHex(text, (Data[0] & 1) != 0);
  (void)krn::IsDecStr(text);
  (void)krn::Str2IPaddress(text);
  (void)krn::Str2IPaddressRev(text);
  std::uint16_t raw = 0;
  (void)krn::StrToSensorRaw(raw, text);
  return 0;
}

#include "kernel/hardware/request_body_reader.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "kernel/globals/hex_texts.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"

namespace qardoa::krn {

namespace {

struct TEntity {
  const char* Text;
  char Char;
};
constexpr std::array<TEntity, 3> kEntities{{{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}};

std::string UnescapeRequestText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size();) {
    bool replaced = false;
    if (Text[i] == '&') {
      for (const TEntity& e : kEntities) {
        const std::size_t n = std::strlen(e.Text);
        if (Text.compare(i, n, e.Text) == 0) {
          out += e.Char;
          i += n;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += Text[i++];
  }
  return out;
}

// Hex digits only, an even count.
bool WhollyHex(const std::string& Text) {
  if (Text.size() % 2 != 0) return false;
  for (char c : Text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

// Flags copied as bytes read back as 0 or 1 only.
void NormaliseFlag(std::uint8_t* Base, std::size_t Offset) {
  Base[Offset] = Base[Offset] != 0 ? 1 : 0;
}

}  // namespace

std::string EscapeRequestText(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ReadRequestText(const std::string& Body, const std::string& Name) {
  return UnescapeRequestText(GetValueFromXML(Body, Name));
}

std::string ReadTrailingRequestText(const std::string& Body, const std::string& Name) {
  const std::string upper = XmlUpperAscii(Body);
  const std::string open = XmlUpperAscii("<" + Name + ">");
  const std::size_t at = upper.find(open);
  if (at == std::string::npos) return {};
  const std::size_t from = at + open.size();
  const std::size_t close = upper.find(XmlUpperAscii("</" + Name + ">"), from);
  const std::size_t count = close == std::string::npos ? std::string::npos : close - from;
  return UnescapeRequestText(XMLUnescapeAngles(Body.substr(from, count)));
}

void DecodeFailedCommand(const std::string& HexCmd, TkrnNetnodePacketHandlerRec& Packet) {
  Packet.DataLen = 0;
  if (HexCmd.empty() || !WhollyHex(HexCmd) ||
      HexCmd.size() / 2 > static_cast<std::size_t>(kFailedCommandDataLimit))
    return;
  std::int32_t count = 0;
  if (!HexStrToBuf(HexCmd, std::span<std::uint8_t>(Packet.data, kFailedCommandDataLimit), count)) return;
  Packet.DataLen = count;
}

bool DecodeAwaitedEventRecord(const std::string& HexText, TKrnEventHandlerRec& Rec) {
  static_assert(std::is_trivially_copyable_v<TKrnEventHandlerRec>);
  constexpr std::size_t kSize = sizeof(TKrnEventHandlerRec);
  if (HexText.size() != 2 * kSize || !WhollyHex(HexText)) return false;
  std::vector<std::uint8_t> bytes(kSize);
  std::int32_t count = 0;
  if (!HexStrToBuf(HexText, bytes, count) || count != static_cast<std::int32_t>(kSize)) return false;
  for (std::size_t offset : {offsetof(TKrnEventHandlerRec, Cust_IsValidContract),
                             offsetof(TKrnEventHandlerRec, IsTCShleif), offsetof(TKrnEventHandlerRec, IsBranchCust),
                             offsetof(TKrnEventHandlerRec, UnknownZone)})
    NormaliseFlag(bytes.data(), offset);
  // Addresses of another process mean nothing here.
  for (std::size_t offset : {offsetof(TKrnEventHandlerRec, Struct), offsetof(TKrnEventHandlerRec, ErrInfo),
                             offsetof(TKrnEventHandlerRec, DevList)})
    std::memset(bytes.data() + offset, 0, sizeof(void*));
  std::memcpy(static_cast<void*>(&Rec), bytes.data(), kSize);
  return true;
}

}  // namespace qardoa::krn

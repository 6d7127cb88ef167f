#include "helpers/qrdaux/elog_reader.h"

#include "framework/base/format.h"
#include "framework/text/utf8_chars.h"
#include "helpers/qrdaux/oem866.h"

namespace qardoa::helpers {
namespace {

constexpr std::uint8_t LINE_END = 10;

bool IsHexDigit(char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F'); }

bool IsLineTerminator(char16_t C) {
  return C == u'\n' || C == u'\r' || C == 0x0085 || C == 0x2028 || C == 0x2029;
}

std::int32_t HexValue(std::u16string_view Digits) {
  std::uint32_t value = 0;
  for (const char16_t c : Digits) {
    const std::uint32_t digit = c <= u'9' ? c - u'0' : c - u'A' + 10;
    if (value > (0x7FFFFFFFu - digit) / 16)
      throw ERecordIdOutOfRange(Format("record id %s is above 7FFFFFFF",
                                       Utf16ToUtf8(Digits)));
    value = value * 16 + digit;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ElogLine::hashCode() const {
  std::uint32_t text = 0;
  for (const char16_t unit : msg) text = text * 31 + unit;
  return static_cast<std::int32_t>(31 * static_cast<std::uint32_t>(id) + text);
}

std::string ElogLine::toString() const {
  return Format("ElogLine(id=%d, msg=%s)", id, Utf16ToUtf8(msg));
}

bool MatchRecord(std::u16string_view Text, ElogLine& Line) {
  for (std::size_t open = Text.find(u'('); open != std::u16string_view::npos;
       open = Text.find(u'(', open + 1)) {
    std::size_t p = open + 1;
    while (p < Text.size() && IsHexDigit(Text[p])) ++p;
    const std::size_t digitsEnd = p;
    // ")", one space and at least one character of text must follow the digits.
    if (digitsEnd == open + 1 || p + 2 >= Text.size() || Text[p] != u')' ||
        Text[p + 1] != u' ' || IsLineTerminator(Text[p + 2]))
      continue;
    std::size_t end = p + 2;
    while (end < Text.size() && !IsLineTerminator(Text[end])) ++end;
    Line.id = HexValue(Text.substr(open + 1, digitsEnd - open - 1));
    Line.msg = std::u16string(Text.substr(p + 2, end - p - 2));
    return true;
  }
  return false;
}

ElogReader::ElogReader(const std::uint8_t* Address, std::int32_t Size)
    : fStart(Address),
      fSize(Size > 0 ? Size : 0),
      fCursor(Address + (Size > 0 ? Size : 0)),
      fRemaining(Size > 0 ? Size : 0) {}

ElogLine ElogReader::next() {
  if (fRemaining <= 0) throw ENoSuchElement("no line left in the event log");
  const std::int32_t end = fRemaining;
  bool onLineEnd = false;
  while (fRemaining > 0) {
    decCursor();
    if (*fCursor == LINE_END) {
      onLineEnd = true;
      break;
    }
  }
  const std::int32_t begin = onLineEnd ? fRemaining + 1 : 0;
  const std::u16string text =
      OEM866::Instance().decode(fStart + begin, static_cast<std::size_t>(end - begin));
  ElogLine line;
  if (!MatchRecord(text, line)) line.msg = text;
  return line;
}

bool ElogReader::setCursor(const std::uint8_t* Cursor) {
  if (Cursor < fStart || Cursor > fStart + fSize) return false;
  fCursor = Cursor;
  fRemaining = static_cast<std::int32_t>(Cursor - fStart);
  return true;
}

bool ElogReader::setRemaining(std::int32_t Remaining) {
  if (Remaining < 0 || Remaining > fSize) return false;
  fRemaining = Remaining;
  fCursor = fStart + Remaining;
  return true;
}

void ElogData::forEachLine(const std::function<void(const ElogLine&)>& Action) {
  while (fReader.hasNext()) Action(fReader.next());
}

}  // namespace qardoa::helpers

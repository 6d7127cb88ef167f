#include "helpers/qrdaux/elog_file.h"

#include <optional>

#include "framework/text/code_page.h"
#include "framework/text/utf8_chars.h"
#include "helpers/qrdaux/elog_hash.h"
#include "helpers/qrdaux/journal_seal.h"

namespace qardoa::helpers {
namespace {

constexpr std::string_view kTitle = "ЖУРНАЛ РАБОТЫ ПРИБОРА";
constexpr std::string_view kReceived = "ПОЛУЧЕН: ";
constexpr std::string_view kCount = "КОЛИЧЕСТВО ЗАПИСЕЙ: ";
constexpr std::string_view kOrder = "ПОРЯДОК СОРТИРОВКИ: САМОЕ НОВОЕ СОБЫТИЕ СВЕРХУ";
constexpr std::string_view kHash = "HASH: ";

bool IsWordChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

// The capture of the leftmost "HASH: (\w+)" in Line.
std::optional<std::string> MatchHashLine(std::string_view Line) {
  for (std::size_t at = Line.find(kHash); at != std::string_view::npos;
       at = Line.find(kHash, at + 1)) {
    std::size_t end = at + kHash.size();
    while (end < Line.size() && IsWordChar(Line[end])) ++end;
    if (end > at + kHash.size())
      return std::string(Line.substr(at + kHash.size(), end - at - kHash.size()));
  }
  return std::nullopt;
}

std::string Join(const std::vector<std::string>& Lines, std::string_view Separator) {
  std::string text;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) text += Separator;
    text += Lines[i];
  }
  return text;
}

}  // namespace

void ContentBuilder::updLine(std::int32_t Index, std::string_view OldText,
                             std::string_view NewText) {
  std::string& line = lines.at(static_cast<std::size_t>(Index));
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = line.find(OldText); at != std::string::npos && !OldText.empty();
       at = line.find(OldText, from)) {
    result.append(line, from, at - from);
    result += NewText;
    from = at + OldText.size();
  }
  result.append(line, from);
  line = std::move(result);
}

std::string ElogFile::calcHash(const std::vector<std::string>& Lines) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const ElogHash::Digest digest = ElogHash::Instance().calc(Join(Lines, HASH_SEPARATOR));
  std::string text;
  for (const std::uint8_t b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string ElogFile::build(ElogReader& Reader) const {
  ContentBuilder content;
  content.add(std::string(kTitle));
  content.add({});
  for (const std::u16string& line : fHeader) {
    if (!line.empty()) content.add(Utf16ToUtf8(line));
  }
  content.add({});
  content.add(std::string(kReceived) + fTime.format(DATE_PATTERN));
  content.countLineIndex = content.size();
  content.add(std::string(kCount) + std::string(COUNT_PLACEHOLDER));
  content.add(std::string(kOrder));
  content.hashLineIndex = content.size();
  content.add({});
  content.add({});
  ElogData(Reader).forEachLine([&content](const ElogLine& Line) {
    if (Line.msg.empty()) return;
    ++content.recordCount;
    content.add(Utf16ToUtf8(Line.msg));
  });
  content.add({});
  content.updLine(content.countLineIndex, COUNT_PLACEHOLDER, std::to_string(content.recordCount));
  content.lines[static_cast<std::size_t>(content.hashLineIndex)] = SEAL_TEXT;
  const std::string digest = calcHash(content.lines);
  content.updLine(content.hashLineIndex, SEAL_TEXT, std::string(kHash) + digest);
  return Join(content.lines, LINE_SEPARATOR);
}

bool ElogFile::validate(std::string_view Bytes) {
  const std::string text = DecodeBytes(Bytes, CodePage::Utf8);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.emplace_back(text, from, at - from);
    from = at + 1;
  }
  lines.emplace_back(text, from);
  std::string claimed;
  for (std::string& line : lines) {
    if (std::optional<std::string> capture = MatchHashLine(line)) {
      claimed = std::move(*capture);
      line = SEAL_TEXT;
    }
  }
  return !claimed.empty() && claimed == calcHash(lines);
}

}  // namespace qardoa::helpers

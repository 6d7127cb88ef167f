#include "kernel/globals/request_texts.h"

#include <exception>

#include "framework/text/utf8_chars.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

// Only the angle brackets: "&" stays, so "&#060;" typed by a user reads back as "<",
// which adds no element either.
std::string EscapeRequestText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (const char c : Text) {
    if (c == '<') {
      out += "&#060;";
    } else if (c == '>') {
      out += "&#062;";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsArmCommandWithFlag(std::int32_t Command) {
  return Command == 3 || Command == 15 || Command == 195 || Command == 196 || Command == 200;
}

std::string FirstCharOf(std::string_view Text) {
  const std::u32string chars = Utf8ToChars(Text);
  return chars.empty() ? std::string() : CharsToUtf8(std::u32string_view(chars).substr(0, 1));
}

}  // namespace

std::string SendCommandByCustIdXml(std::int32_t Command, std::int32_t CustId,
                                   std::int32_t XoId, std::string_view Password,
                                   std::int32_t ZoneNum, std::int32_t Flags,
                                   std::string_view Group, std::int32_t OperatorId) {
  std::string xml = "<SendCommandByCustId>";
  xml += "<command>" + std::to_string(Command) + "</command>";
  xml += "<cust>" + std::to_string(CustId) + "</cust>";
  if (XoId != 0) xml += "<xoid>" + std::to_string(XoId) + "</xoid>";
  if (!Password.empty()) xml += "<pswrd>" + EscapeRequestText(Password) + "</pswrd>";
  if (ZoneNum != 0) xml += "<zonenum>" + std::to_string(ZoneNum) + "</zonenum>";
  if (IsArmCommandWithFlag(Command)) Flags |= 0x01;
  xml += "<cmdFlag>" + std::to_string(Flags) + "</cmdFlag>";
  if (!Group.empty()) xml += "<group>" + EscapeRequestText(Group) + "</group>";
  if (OperatorId > 0) xml += "<oper>" + std::to_string(OperatorId) + "</oper>";
  return xml + "</SendCommandByCustId>";
}

std::string SendCommandByCustIdXml2(std::int32_t Command, std::int32_t OperatorId,
                                    std::int32_t CustId, std::int32_t ZoneNum,
                                    std::string_view Password, std::int32_t XoId,
                                    std::int32_t Flags, std::string_view Group) {
  return SendCommandByCustIdXml(Command, CustId, XoId, Password, ZoneNum, Flags, Group,
                                OperatorId);
}

bool SetProgramRunRight(std::int32_t ProgramId, std::string& Rights, std::string& Fragment,
                        bool& Run) {
  Run = false;
  try {
    constexpr std::string_view kProgramOpen = "<PROGRAM ID";
    constexpr std::string_view kProgramClose = "</PROGRAM>";
    constexpr std::string_view kOperatorClose = "</OPERATOR>";
    const std::string tag = std::string(kProgramOpen) + "=\"" + std::to_string(ProgramId) + "\"";
    constexpr auto npos = std::string::npos;

    const std::size_t first = Rights.find(kProgramOpen);
    const std::size_t at = Rights.find(tag);
    std::size_t cutFrom = first;
    if (first != npos && at != npos) {
      const std::size_t close = Rights.find('>', at);
      const std::size_t run = Rights.find("RUN=\"1\"", at);
      Run = run != npos && (close == npos || run < close);
      Rights.erase(first, at - first);
      const std::size_t end = Rights.find(kProgramClose, first);
      cutFrom = end == npos ? npos : end + kProgramClose.size();
    }
    if (cutFrom != npos) {
      const std::size_t stop = Rights.find(kOperatorClose, cutFrom);
      Rights.erase(cutFrom, stop == npos ? npos : stop - cutFrom);
    }

    const std::size_t own = Fragment.find(tag);
    if (own == npos) {
      Fragment = tag + ">" + std::string(kProgramClose);
    } else {
      Fragment.erase(0, own);
      const std::size_t end = Fragment.find(kProgramClose);
      if (end != npos) Fragment.erase(end + kProgramClose.size());
    }
    return true;
  } catch (const std::exception& e) {
    KrnLogError("SetProgramRunRight", e.what());
    return false;
  }
}

bool SetProgramRunRight2(std::int32_t ProgramId, std::string& Rights, std::string& Fragment) {
  bool run = false;
  return SetProgramRunRight(ProgramId, Rights, Fragment, run);
}

std::string IdListsToStr(std::string_view Surname, std::string_view Name,
                         std::string_view Patronymic, bool WithPoints) {
  std::string text(Surname);
  for (const std::string_view part : {Name, Patronymic}) {
    if (part.empty()) continue;
    text += " " + FirstCharOf(part);
    if (WithPoints) text += ".";
  }
  return text;
}

std::string JoinWithSpaces(std::string_view First, std::string_view Second,
                           std::string_view Third) {
  std::string text(First);
  for (const std::string_view part : {Second, Third}) {
    if (!part.empty()) text.append(" ").append(part);
  }
  return text;
}

std::string DeleteSubstring(std::string_view Text, std::int32_t Start, std::int32_t Count) {
  std::u32string chars = Utf8ToChars(Text);
  if (Start < 1 || static_cast<std::size_t>(Start) > chars.size() || Count <= 0)
    return std::string(Text);
  chars.erase(static_cast<std::size_t>(Start - 1), static_cast<std::size_t>(Count));
  return CharsToUtf8(chars);
}

std::string KeepTemplateText(std::int32_t, std::string_view Template) {
  return std::string(Template);
}

}  // namespace qardoa::krn

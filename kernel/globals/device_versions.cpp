#include "kernel/globals/device_versions.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "framework/base/bundle_info.h"
#include "framework/text/code_page.h"
#include "framework/text/integers.h"
#include "framework/text/regex.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"

namespace qardoa::krn {
namespace {

using TGroups = std::vector<std::optional<std::string>>;

// The four shapes, tried in this order; the first that matches decides.
const TRegex& PanelVersionShape() {
  static const TRegex shape(
      "((?:Vekra-[\\w.]*)|(?:Векра-[\\w]*)|(?:Trelx-[\\w]*)) (?:V)?([\\d]+)[.]([\\d]+)"
      "(?:[(]([\\d]+)[)])?",
      false, true);
  return shape;
}
const TRegex& QrdVersionShape() {
  static const TRegex shape("(QRD\\w+).(\\d+)(\\w+)?", false, true);
  return shape;
}
const TRegex& DottedVersionShape() {
  static const TRegex shape("(\\d+)[.](\\d+)[.](\\d+)[.]?(\\d+)?", false, true);
  return shape;
}
const TRegex& LoaderVersionShape() {
  static const TRegex shape(
      "((?:WIZARM)|(?:WIZNET))\\s*(?:V)?(\\d+).(\\d+)(\\w*)\\s([A-Za-z0-9_\\-]*)\\s(?:V)?"
      "(\\d+)[.](\\d+)(\\w*)",
      false, true);
  return shape;
}

bool GroupTaken(const TGroups& Groups, std::size_t Index) {
  return Index < Groups.size() && Groups[Index].has_value();
}

void TakeNumber(const TGroups& Groups, std::size_t Index, std::int32_t& Field) {
  if (GroupTaken(Groups, Index)) Field = StrToInt(*Groups[Index]);
}

void TakeText(const TGroups& Groups, std::size_t Index, std::string& Field) {
  if (GroupTaken(Groups, Index)) Field = *Groups[Index];
}

bool IsCapital(char C) { return C >= 'A' && C <= 'Z'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

bool ParseQrdVersionAfter(std::string_view Marker, std::string_view Text, std::string& Model,
                          char16_t& Letter, std::int32_t& Version) {
  const std::size_t p = Text.find(Marker);
  if (p == std::string_view::npos) return false;
  std::size_t i = p + Marker.size();
  if (Text.size() < i + 2) return false;
  const bool twoChars =
      Text.size() >= i + 3 && IsCapital(Text[i]) && IsDigit(Text[i + 1]) && Text[i + 2] == '.';
  const bool oneChar = Text[i] == '.' || (IsCapital(Text[i]) && Text[i + 1] == '.');
  if (!twoChars && !oneChar) return false;
  if (twoChars) {
    Model.assign(Text.substr(i, 2));
    i += 2;
  } else if (Text[i] == '.') {
    Model.assign(1, '\0');
  } else {
    Model.assign(1, Text[i]);
    i += 1;
  }
  ++i;
  const std::size_t digitsFrom = i;
  while (i < Text.size() && IsDigit(Text[i])) ++i;
  const std::string_view digits = Text.substr(digitsFrom, i - digitsFrom);
  Letter = i < Text.size() && IsCapital(Text[i]) ? static_cast<char16_t>(Text[i]) : u'\0';
  return !digits.empty() && TryStrToInt32(digits, Version);
}

bool IsNewCommunicator(const std::string& Model, char16_t Letter, std::int32_t Version) {
  if (Model == "H" || Model == "S") return Version > 8;
  if (Model == "K") return Version > 1 || Letter == u'W' || Letter == u'T';
  return Model == "M" || Model == "Y" || Model == "M2" || Model == "M3" || Model == "M4";
}

// The pattern of VersionStringToTVersion2: the dots are left unescaped on purpose.
std::string DottedPattern(char16_t Prefix) {
  std::string pattern;
  if (Prefix != u'\0') {
    const bool word = (Prefix >= u'0' && Prefix <= u'9') || (Prefix >= u'A' && Prefix <= u'Z') ||
                      (Prefix >= u'a' && Prefix <= u'z') || Prefix > 0x7F;
    if (!word) pattern += '\\';
    AppendUtf8(pattern, Prefix);
  }
  return pattern + "\\d{1,4}.\\d{1,4}.\\d{0,4}";
}

}  // namespace

void tryToGetVersionDevice(TDeviceVersionInfo& Info, std::string_view Text) {
  Info = TDeviceVersionInfo{};
  if (const auto g = PanelVersionShape().SearchGroups(Text)) {
    TakeText(*g, 1, Info.fwType);
    TakeNumber(*g, 2, Info.major);
    TakeNumber(*g, 3, Info.minor);
    TakeNumber(*g, 4, Info.rel);
    return;
  }
  if (const auto g = QrdVersionShape().SearchGroups(Text)) {
    TakeText(*g, 1, Info.fwType);
    TakeNumber(*g, 2, Info.major);
    TakeText(*g, 3, Info.suf);
    return;
  }
  if (const auto g = DottedVersionShape().SearchGroups(Text)) {
    if (!GroupTaken(*g, 4)) {
      TakeNumber(*g, 1, Info.major);
      TakeNumber(*g, 2, Info.minor);
      TakeNumber(*g, 3, Info.rel);
    } else {
      TakeText(*g, 1, Info.fwType);
      TakeNumber(*g, 2, Info.major);
      TakeNumber(*g, 3, Info.minor);
      TakeNumber(*g, 4, Info.rel);
    }
    return;
  }
  if (const auto g = LoaderVersionShape().SearchGroups(Text)) {
    TakeText(*g, 1, Info.fwType);
    TakeNumber(*g, 2, Info.loader.major);
    TakeNumber(*g, 3, Info.loader.minor);
    TakeText(*g, 4, Info.loader.suf);
    TakeText(*g, 5, Info.subTitle);
    TakeNumber(*g, 6, Info.major);
    TakeNumber(*g, 7, Info.minor);
    TakeText(*g, 8, Info.suf);
  }
}

bool ParseQrd11Version(std::string_view Text, std::string& Model, char16_t& Letter,
                       std::int32_t& Version) {
  return ParseQrdVersionAfter("QRD11", Text, Model, Letter, Version);
}

bool ParseQrdK02Version(std::string_view Text, std::string& Model, char16_t& Letter,
                        std::int32_t& Version) {
  return ParseQrdVersionAfter("QRDK02", Text, Model, Letter, Version);
}

void GetQrdDevVersionInfo(std::int32_t& AnswerTimeout, std::int32_t& HalfTimeout,
                          std::int32_t& ScaledTimeout, std::string_view HwVersion) {
  if (AnswerTimeout <= 1) AnswerTimeout = 1;
  if (AnswerTimeout > 9) AnswerTimeout = 10;
  std::string model;
  char16_t letter = u'\0';
  std::int32_t version = 0;
  const bool isNew =
      ParseQrd11Version(HwVersion, model, letter, version) &&
      IsNewCommunicator(model, letter, version);
  if (!isNew && AnswerTimeout < 5) AnswerTimeout = 5;
  HalfTimeout = std::max(AnswerTimeout / 2, 1);
  ScaledTimeout = std::max(AnswerTimeout * 20, 30);
  if (!isNew && AnswerTimeout == 5) ScaledTimeout = 50;
  if (isNew && (AnswerTimeout == 2 || AnswerTimeout == 3)) HalfTimeout = 2;
}

TVersion VersionStringToTVersion(std::string_view Text) {
  try {
    TVersion version;
    std::int32_t* const fields[] = {&version.FMajor, &version.FMinor, &version.FRelease};
    for (std::int32_t* field : fields) {
      const std::size_t dot = Text.find('.');
      const std::string_view part = Text.substr(0, dot);
      Text = dot == std::string_view::npos ? std::string_view{} : Text.substr(dot + 1);
      *field = StrToInt(part);
    }
    return version;
  } catch (const std::exception& e) {
    KrnLogError("VersionStringToTVersion", e.what());
    return {};
  }
}

TVersion VersionStringToTVersion2(std::string_view Text, char16_t Prefix) {
  try {
    TVersion version;
    const TRegex pattern(DottedPattern(Prefix), false, true);
    const auto match = pattern.Search(Text);
    if (!match) return version;
    const std::string& found = (*match)[0];
    std::int32_t* const fields[] = {&version.FMajor, &version.FMinor, &version.FRelease};
    std::size_t i = 0;
    for (std::int32_t* field : fields) {
      while (i < found.size() && !IsDigit(found[i])) ++i;
      const std::size_t from = i;
      while (i < found.size() && IsDigit(found[i])) ++i;
      if (i == from || !TryStrToInt32(std::string_view(found).substr(from, i - from), *field))
        break;
    }
    return version;
  } catch (const std::exception& e) {
    KrnLogError("VersionStringToTVersion2(\"" + std::string(Text) + "\")", e.what());
    return {};
  }
}

std::string VersionInfoQueryText(bool MatchKernel, TVersion Kernel) {
  if (!MatchKernel) return "select max(vernumber) from version_info";
  if (Kernel.FMajor < 3) Kernel = VersionStringToTVersion("3.8.3");
  const std::string M = std::to_string(Kernel.FMajor);
  const std::string m = std::to_string(Kernel.FMinor);
  const std::string R = std::to_string(Kernel.FRelease);
  return "select first 1 vernumber from version_info where (vmajor = " + M +
         " and vminor = " + m + " and vrelease <= " + R + ") or (vmajor = " + M +
         " and vminor < " + m + ") or (vmajor < " + M + ") " +
         "order by vmajor desc, vminor desc, vrelease desc, vernumber desc;";
}

void BuildVersionInfoQuery(std::string& Sql, bool MatchKernel) {
  TVersion kernel;
  std::int32_t build = 0;
  BundleInfo::Version(kernel.FMajor, kernel.FMinor, kernel.FRelease, build);
  Sql = VersionInfoQueryText(MatchKernel, kernel);
}

}  // namespace qardoa::krn

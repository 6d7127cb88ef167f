// Firmware versions that devices report as free text, turned into numbers: the general
// parser of four text shapes, the parsers of the product's own communicator texts after
// "QRD11" and "QRDK02", the GPRS timing a communicator's version implies, two parsers of
// "major.minor.release" texts, and the query for the database version that matches the
// kernel's own. Pure apart from logging.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qardoa::krn {

struct TDeviceVersionInfo {
  struct TLoader {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t rel = 0;
    std::string suf;
  };

  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t rel = 0;
  std::string fwType;    // firmware or model word in front of the numbers
  std::string suf;       // letters after the numbers
  std::string subTitle;  // second word of a two-part text
  TLoader loader;        // boot loader, for texts that carry one
};

struct TVersion {
  std::int32_t FMajor = 0;
  std::int32_t FMinor = 0;
  std::int32_t FRelease = 0;

  // Comparisons and text (version_checks.cpp).
  void Init(std::int32_t Major, std::int32_t Minor, std::int32_t Release);
  bool IsEmpty() const;
  // "major.minor", then "(release)" when release is above 0; empty for an empty version.
  std::string ToString() const;
  // Lower than or equal to the given version, in (major, minor, release) order.
  bool IsNotAbove(std::int32_t Major, std::int32_t Minor, std::int32_t Release) const;
  bool IsNotAboveDevice(const TDeviceVersionInfo& Info) const;
};

struct HDeviceVersionInfo {
  // Whether the "V"-prefixed version in Text is equal to or above Required.
  static bool Check(const TVersion& Required, std::string_view Text);
};

// Info reset, then filled by the first of the four shapes that matches; a group that took
// no part leaves its field alone. A number that does not fit raises EConvertError.
void tryToGetVersionDevice(TDeviceVersionInfo& Info, std::string_view Text);

// "QRD11" followed by a model ("A1.", "A." or "."), a decimal version and an optional
// capital letter. Model is one character of code 0 when the text has none; Letter is 0
// without one. The outs are not to be used when the answer is false.
bool ParseQrd11Version(std::string_view Text, std::string& Model, char16_t& Letter,
                       std::int32_t& Version);
// The same after the marker "QRDK02".
bool ParseQrdK02Version(std::string_view Text, std::string& Model, char16_t& Letter,
                        std::int32_t& Version);

// From the object's answer timeout (minutes) and its version text: the clamped timeout
// itself, its half and its scaled value, by whether the communicator is a new one.
void GetQrdDevVersionInfo(std::int32_t& AnswerTimeout, std::int32_t& HalfTimeout,
                          std::int32_t& ScaledTimeout, std::string_view HwVersion);

// "major.minor.release"; all zeros, logged, when a part is no number.
TVersion VersionStringToTVersion(std::string_view Text);
// The first "<Prefix>d.d.d" in Text (the dots match any character; Prefix 0 means none);
// the digit runs of the match in turn, zeros where the scan found none.
TVersion VersionStringToTVersion2(std::string_view Text, char16_t Prefix);

// The query for the newest database version: the highest version number with
// MatchKernel false, else the newest whose version is not above Kernel's.
std::string VersionInfoQueryText(bool MatchKernel, TVersion Kernel);
// As above with the kernel's own version (3.8.3 when its major is below 3).
void BuildVersionInfoQuery(std::string& Sql, bool MatchKernel);

}  // namespace qardoa::krn

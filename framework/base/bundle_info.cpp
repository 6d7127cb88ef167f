#include "framework/base/bundle_info.h"

#include <cstdio>
#include <exception>

#include "framework/base/bundle_info_build.h"
#include "framework/base/root_services.h"

namespace qardoa {
namespace {

// The build's texts, trimmed once at first use.
struct BundleTexts {
  std::string BuildTimestamp = DigitsOnly(bundle_build::kBuildTime);
  std::string BuildSpec = TrimBuildText(bundle_build::kBuildKind);
  std::string PackageOwner = TrimBuildText(bundle_build::kPackageOwner);
  std::string PackageName = TrimBuildText(bundle_build::kPackageName);
  std::string CompanyName = TrimBuildText(bundle_build::kCompanyName);
  std::string ProductName = TrimBuildText(bundle_build::kProductName);
  std::string ReleaseNotes = TrimBuildText(bundle_build::kReleaseNotes);
  std::string FileDescription = TrimBuildText(bundle_build::kFileDescription);
};

BundleTexts MakeTexts() {
  try {
    return BundleTexts{};
  } catch (const std::exception& e) {
    WriteFatal(e, "BundleInfo.Init", "");
    throw;
  }
}

const BundleTexts& Texts() {
  static const BundleTexts texts = MakeTexts();
  return texts;
}

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

}  // namespace

std::string FormatBundleVersion(std::int32_t Major, std::int32_t Minor, std::int32_t Release,
                                std::int32_t Build, std::int32_t Revision, bool Full) {
  char text[96];
  if (!Full) {
    std::snprintf(text, sizeof text, "%d.%d.%d", Major, Minor, Release);
  } else if (Revision == 0) {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", Major, Minor, Release, Build);
  } else {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d-%u", Major, Minor, Release, Build,
                  static_cast<std::uint32_t>(Revision));
  }
  return text;
}

std::int32_t PackFileVersion(std::int32_t Major, std::int32_t Minor, std::int32_t Release,
                             std::int32_t Build) {
  const std::uint32_t packed = (static_cast<std::uint32_t>(Major) << 24) |
                               ((static_cast<std::uint32_t>(Minor) & 0xFF) << 16) |
                               ((static_cast<std::uint32_t>(Release) & 0xFF) << 8) |
                               (static_cast<std::uint32_t>(Build) & 0xFF);
  return static_cast<std::int32_t>(packed);
}

std::string TrimBuildText(std::string_view Text) {
  while (!Text.empty() && IsBlankOrControl(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlankOrControl(Text.back())) Text.remove_suffix(1);
  return std::string(Text);
}

std::string DigitsOnly(std::string_view Text) {
  std::string digits;
  for (const char c : Text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

std::string BundleInfo::Version(bool Full) {
  return FormatBundleVersion(bundle_build::kMajor, bundle_build::kMinor, bundle_build::kRelease,
                             bundle_build::kBuild, bundle_build::kRevision, Full);
}

void BundleInfo::Version(std::int32_t& AMajor, std::int32_t& AMinor, std::int32_t& ARelease,
                         std::int32_t& ABuild) {
  AMajor = bundle_build::kMajor;
  AMinor = bundle_build::kMinor;
  ARelease = bundle_build::kRelease;
  ABuild = bundle_build::kBuild;
}

void BundleInfo::Version(std::int32_t& AMajor, std::int32_t& AMinor, std::int32_t& ARelease,
                         std::int32_t& ABuild, std::int32_t& ARevision) {
  Version(AMajor, AMinor, ARelease, ABuild);
  ARevision = bundle_build::kRevision;
}

std::int32_t BundleInfo::FileVersion() {
  return PackFileVersion(bundle_build::kMajor, bundle_build::kMinor, bundle_build::kRelease,
                         bundle_build::kBuild);
}

std::string BundleInfo::Build() {
  char text[64];
  std::snprintf(text, sizeof text, "[%.0f]%s", bundle_build::kBuildToolVersion,
                bundle_build::kPlatformName);
  return text;
}

const std::string& BundleInfo::BuildTimestamp() { return Texts().BuildTimestamp; }
const std::string& BundleInfo::BuildSpec() { return Texts().BuildSpec; }
const std::string& BundleInfo::PackageOwner() { return Texts().PackageOwner; }
const std::string& BundleInfo::PackageName() { return Texts().PackageName; }
const std::string& BundleInfo::CompanyName() { return Texts().CompanyName; }
const std::string& BundleInfo::ProductName() { return Texts().ProductName; }
const std::string& BundleInfo::ReleaseNotes() { return Texts().ReleaseNotes; }
bool BundleInfo::HasReleaseNotes() { return !Texts().ReleaseNotes.empty(); }

std::string BundleInfo::FileDescription(std::string& AFileDescription) {
  AFileDescription = Texts().FileDescription;
  return Texts().ProductName;
}

}  // namespace qardoa

#include "framework/base/bundle_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qardoa {
namespace {

TEST(BundleInfo, VersionTexts) {
  EXPECT_EQ(FormatBundleVersion(3, 8, 3, 9, 0, false), "3.8.3");
  EXPECT_EQ(FormatBundleVersion(3, 8, 3, 9, 5, false), "3.8.3");
  EXPECT_EQ(FormatBundleVersion(3, 8, 3, 9, 0, true), "3.8.3.9");
  EXPECT_EQ(FormatBundleVersion(3, 8, 3, 9, 5, true), "3.8.3.9-5");
  EXPECT_EQ(FormatBundleVersion(3, 8, 3, 9, -1, true), "3.8.3.9-4294967295");
}

TEST(BundleInfo, ThisBuildIsVersion383) {
  std::int32_t major = 0, minor = 0, release = 0, build = -1, revision = -1;
  BundleInfo::Version(major, minor, release, build, revision);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 8);
  EXPECT_EQ(release, 3);
  EXPECT_GE(build, 0);
  EXPECT_EQ(BundleInfo::Version(false), "3.8.3");
  EXPECT_EQ(BundleInfo::Version(true), FormatBundleVersion(3, 8, 3, build, revision, true));
  std::int32_t b4 = -1;
  BundleInfo::Version(major, minor, release, b4);
  EXPECT_EQ(b4, build);
  EXPECT_EQ(BundleInfo::FileVersion(), PackFileVersion(3, 8, 3, build));
}

TEST(BundleInfo, FileVersionKeepsLowBytes) {
  EXPECT_EQ(PackFileVersion(3, 8, 3, 9), 0x03080309);
  EXPECT_EQ(PackFileVersion(3, 0x108, 0x1FF, 0x209), 0x0308FF09);
}

bool AllDigits(std::string_view Text) {
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

TEST(BundleInfo, BuildTexts) {
  // "[" compiler version "]" platform
  const std::string build = BundleInfo::Build();
  const auto close = build.find(']');
  ASSERT_NE(close, std::string::npos) << build;
  EXPECT_EQ(build.front(), '[') << build;
  EXPECT_TRUE(AllDigits(std::string_view(build).substr(1, close - 1))) << build;
  EXPECT_EQ(build.substr(close + 1), "LINUX64");
  // day, month, year, hours, minutes, seconds
  EXPECT_EQ(BundleInfo::BuildTimestamp().size(), 14u);
  EXPECT_TRUE(AllDigits(BundleInfo::BuildTimestamp())) << BundleInfo::BuildTimestamp();
  EXPECT_EQ(BundleInfo::PackageOwner(), "orvex");
  EXPECT_EQ(BundleInfo::PackageName(), "qardoa");
  EXPECT_EQ(BundleInfo::ProductName(), "Dadi");
  EXPECT_FALSE(BundleInfo::BuildSpec().empty());
  EXPECT_EQ(BundleInfo::HasReleaseNotes(), !BundleInfo::ReleaseNotes().empty());
  std::string description = "old";
  EXPECT_EQ(BundleInfo::FileDescription(description), BundleInfo::ProductName());
  EXPECT_EQ(description, "");
}

TEST(BundleInfo, BuildConstantsAreCleanedUp) {
  EXPECT_EQ(TrimBuildText("\t beta \r\n"), "beta");
  EXPECT_EQ(TrimBuildText(" \x01"), "");
  EXPECT_EQ(TrimBuildText("Orvex, Город"), "Orvex, Город");
  EXPECT_EQ(DigitsOnly("19.06.2026 1:18:43"), "1906202611843");
}

}  // namespace
}  // namespace qardoa

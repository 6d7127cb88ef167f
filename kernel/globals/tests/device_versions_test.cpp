#include "kernel/globals/device_versions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/base/exceptions.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

struct TVersionCase {
  const char* Text;
  const char* FwType;
  std::int32_t Major, Minor, Rel;
  const char* Suf;
};

TEST(DeviceVersions, FourTextShapes) {
  const TVersionCase cases[] = {
      {"Векра-02 V4.17(2)", "Векра-02", 4, 17, 2, ""},
      {"Векра-02 4.17", "Векра-02", 4, 17, 0, ""},
      {"прибор Vekra-5.1 V7.12(3) beta", "Vekra-5.1", 7, 12, 3, ""},
      {"Trelx-05 2.1", "Trelx-05", 2, 1, 0, ""},
      {"QRD11M4.123B", "QRD11M4", 123, 0, 0, "B"},
      {"QRDK02.7", "QRDK02", 7, 0, 0, ""},
      {"1.2.3", "", 1, 2, 3, ""},
      {"fw 10.1.2.3", "10", 1, 2, 3, ""},
      {"no version here", "", 0, 0, 0, ""},
      {"", "", 0, 0, 0, ""},
  };
  for (const TVersionCase& c : cases) {
    TDeviceVersionInfo info;
    info.subTitle = "old";
    info.loader.major = 9;
    tryToGetVersionDevice(info, c.Text);
    EXPECT_EQ(info.fwType, c.FwType) << c.Text;
    EXPECT_EQ(info.major, c.Major) << c.Text;
    EXPECT_EQ(info.minor, c.Minor) << c.Text;
    EXPECT_EQ(info.rel, c.Rel) << c.Text;
    EXPECT_EQ(info.suf, c.Suf) << c.Text;
    EXPECT_EQ(info.subTitle, "") << c.Text;
    EXPECT_EQ(info.loader.major, 0) << c.Text;
  }
}

TEST(DeviceVersions, LoaderShape) {
  TDeviceVersionInfo info;
  tryToGetVersionDevice(info, "WIZNET V1.5b MAIN-2 V3.14rc");
  EXPECT_EQ(info.fwType, "WIZNET");
  EXPECT_EQ(info.loader.major, 1);
  EXPECT_EQ(info.loader.minor, 5);
  EXPECT_EQ(info.loader.suf, "b");
  EXPECT_EQ(info.subTitle, "MAIN-2");
  EXPECT_EQ(info.major, 3);
  EXPECT_EQ(info.minor, 14);
  EXPECT_EQ(info.suf, "rc");
}

TEST(DeviceVersions, NumberTooLargeIsTheCallersFailure) {
  TDeviceVersionInfo info;
  EXPECT_THROW(tryToGetVersionDevice(info, "Векра-02 99999999999.1"), EConvertError);
}

TEST(DeviceVersions, CommunicatorTexts) {
  std::string model;
  char16_t letter = u'x';
  std::int32_t version = 0;
  ASSERT_TRUE(ParseQrd11Version("xxQRD11M4.123B", model, letter, version));
  EXPECT_EQ(model, "M4");
  EXPECT_EQ(version, 123);
  EXPECT_EQ(letter, u'B');
  ASSERT_TRUE(ParseQrd11Version("QRD11.77", model, letter, version));
  EXPECT_EQ(model, std::string(1, '\0'));
  EXPECT_EQ(version, 77);
  EXPECT_EQ(letter, u'\0');
  ASSERT_TRUE(ParseQrd11Version("QRD11K.5w", model, letter, version));
  EXPECT_EQ(model, "K");
  EXPECT_EQ(letter, u'\0');
  for (const char* bad : {"QRD11H", "QRD11M4.", "QRD11h.5", "QRD1", "QRD11M45.1", "",
                          "QRD11K.99999999999"})
    EXPECT_FALSE(ParseQrd11Version(bad, model, letter, version)) << bad;
  ASSERT_TRUE(ParseQrdK02Version("QRDK02S.12T", model, letter, version));
  EXPECT_EQ(model, "S");
  EXPECT_EQ(version, 12);
  EXPECT_EQ(letter, u'T');
  EXPECT_FALSE(ParseQrdK02Version("QRD11S.12", model, letter, version));
}

TEST(DeviceVersions, CommunicatorTiming) {
  struct TCase {
    std::int32_t Timeout;
    const char* Version;
    std::int32_t Answer, Half, Scaled;
  };
  const TCase cases[] = {
      {12, "", 10, 5, 200},         {2, "QRD11K.5", 2, 2, 40},    {3, "junk", 5, 2, 50},
      {3, "QRD11M4.1", 3, 2, 60},   {0, "QRD11Y.1", 1, 1, 30},    {4, "QRD11H.8", 5, 2, 50},
      {4, "QRD11H.9", 4, 2, 80},    {2, "QRD11K.1T", 2, 2, 40},   {2, "QRD11K.1", 5, 2, 50},
      {7, "", 7, 3, 140},           {-5, "", 5, 2, 50},
  };
  for (const TCase& c : cases) {
    std::int32_t answer = c.Timeout, half = -1, scaled = -1;
    GetQrdDevVersionInfo(answer, half, scaled, c.Version);
    EXPECT_EQ(answer, c.Answer) << c.Timeout << " " << c.Version;
    EXPECT_EQ(half, c.Half) << c.Timeout << " " << c.Version;
    EXPECT_EQ(scaled, c.Scaled) << c.Timeout << " " << c.Version;
  }
}

TEST(DeviceVersions, PlainVersionTexts) {
  (void)testing::TestLogFolder();
  const TVersion v = VersionStringToTVersion("3.8.3");
  EXPECT_EQ(v.FMajor, 3);
  EXPECT_EQ(v.FMinor, 8);
  EXPECT_EQ(v.FRelease, 3);
  const TVersion bad = VersionStringToTVersion("3.x.3");
  EXPECT_EQ(bad.FMajor, 0);
  EXPECT_EQ(bad.FRelease, 0);

  struct TCase {
    const char* Text;
    std::int32_t Major, Minor, Release;
  };
  const TCase cases[] = {
      {"V1.2.", 1, 2, 0},   {"V1x2y3", 1, 2, 3},       {"fw V12.3.45 build", 12, 3, 45},
      {"1.2.3", 0, 0, 0},   {"V12345.1.1", 12345, 1, 0}, {"", 0, 0, 0},
  };
  for (const TCase& c : cases) {
    const TVersion got = VersionStringToTVersion2(c.Text, u'V');
    EXPECT_EQ(got.FMajor, c.Major) << c.Text;
    EXPECT_EQ(got.FMinor, c.Minor) << c.Text;
    EXPECT_EQ(got.FRelease, c.Release) << c.Text;
  }
  EXPECT_EQ(VersionStringToTVersion2("v 7.8.9", u'\0').FRelease, 9);
  // A prefix that is a pattern character stands for itself.
  EXPECT_EQ(VersionStringToTVersion2("x1.2.3 +4.5.6", u'+').FMajor, 4);
}

TEST(DeviceVersions, DatabaseVersionQuery) {
  EXPECT_EQ(VersionInfoQueryText(false, {}), "select max(vernumber) from version_info");
  const std::string expected =
      "select first 1 vernumber from version_info where (vmajor = 3 and vminor = 8 and "
      "vrelease <= 3) or (vmajor = 3 and vminor < 8) or (vmajor < 3) order by vmajor desc, "
      "vminor desc, vrelease desc, vernumber desc;";
  EXPECT_EQ(VersionInfoQueryText(true, {0, 0, 0}), expected);
  EXPECT_THAT(VersionInfoQueryText(true, {4, 1, 7}),
              ::testing::HasSubstr("(vmajor = 4 and vminor = 1 and vrelease <= 7)"));
  std::string sql;
  BuildVersionInfoQuery(sql, true);
  EXPECT_THAT(sql, ::testing::StartsWith("select first 1 vernumber"));
  BuildVersionInfoQuery(sql, false);
  EXPECT_EQ(sql, "select max(vernumber) from version_info");
}

}  // namespace
}  // namespace qardoa::krn

#include "dbupdate/qrddbupdate/version_text.h"

#include <gtest/gtest.h>

#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"

namespace qardoa::dbup {
namespace {

class VersionTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
};

TEST_F(VersionTextTest, ReadsThreeNumbersRepeatingTheLastPart) {
  const struct {
    const char* Text;
    TVersion Version;
    bool Logged;
  } Cases[] = {
      {"3.8.1", {3, 8, 1}, false}, {"3.7", {3, 7, 7}, false},   {"3.8.1.5", {3, 8, 1}, false},
      {"", {0, 0, 0}, false},      {"12", {12, 12, 12}, false}, {"3.a.1", {0, 0, 0}, true},
      {"3..1", {0, 0, 0}, true},   {"3.8.1x", {0, 0, 0}, true},
  };
  for (const auto& C : Cases) {
    test::ClearNotices();
    const TVersion V = VersionStringToTVersion(C.Text);
    EXPECT_EQ(VersionToVStr(V), VersionToVStr(C.Version)) << C.Text;
    EXPECT_EQ(test::Notices().size(), C.Logged ? 1u : 0u) << C.Text;
  }
  test::ClearNotices();
  VersionStringToTVersion("3.a.1");
  ASSERT_EQ(test::Notices().size(), 1u);
  EXPECT_EQ(test::Notices()[0].Text,
            "[EXCEPTION] VersionStringToTVersion: 'a' is not a valid integer value");
}

TEST_F(VersionTextTest, VersionInfoQueryByVersionOrOfAll) {
  EXPECT_EQ(BuildVersionInfoQuery(true, "3.8.2"),
            "select first 1 vernumber from version_info where (vmajor = 3 and vminor = 8 and "
            "vrelease <= 2) or (vmajor = 3 and vminor < 8) or (vmajor < 3) order by vmajor desc, "
            "vminor desc, vrelease desc, vernumber desc;");
  EXPECT_EQ(BuildVersionInfoQuery(false, "3.8.2"), "select max(vernumber) from version_info");
  EXPECT_EQ(BuildVersionInfoQuery(true, ""), "select max(vernumber) from version_info");
}

}  // namespace
}  // namespace qardoa::dbup

#include "framework/system/qardoa_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "framework/base/bundle_info.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/log/logger.h"
#include "framework/system/system_utils.h"
#include "framework/text/regex.h"

namespace qardoa {
namespace {

using ::testing::HasSubstr;

TEST(QardoAIdTest, NamesAliasesAndTitles) {
  EXPECT_EQ(HQardoAId(0).Alias(), "unknown");
  EXPECT_EQ(HQardoAId(7).Alias(), "qrd_replicator");
  EXPECT_EQ(HQardoAId(11).Alias(), "qrd_kernel");
  EXPECT_EQ(HQardoAId(19).ToString(), "rekon");
  EXPECT_EQ(HQardoAId(430).ToString(), "dbhoist");
  EXPECT_EQ(HQardoAId(2).ToString(), "#2");
  EXPECT_EQ(HQardoAId(4).ToString(), "#4");  // valid, without a short name
  EXPECT_EQ(HQardoAId(11).Title(), "Dadi");
  EXPECT_EQ(HQardoAId(7).Title(), "Репликатор");
  EXPECT_EQ(HQardoAId(19).Title(), "Сервер архивов и отчетов");
  EXPECT_EQ(HQardoAId(430).Title(), "");
  EXPECT_NE(HQardoAId(20).TitleForClients(), HQardoAId(20).Title());
  EXPECT_EQ(HQardoAId(1).TitleForClients(), HQardoAId(1).Title());
  EXPECT_EQ(static_cast<std::int32_t>(HQardoAId(430)), 430);
}

TEST(QardoAIdTest, ValidCodesAndTheirNameAndTitleCounts) {
  const std::set<int> valid = {1, 4, 7, 8, 11, 12, 13, 14, 15, 16, 19, 20,
                               24, 25, 26, 31, 32, 33, 99, 401, 403, 430, 431};
  int named = 0, titled = 0;
  for (int code = -1; code < 1000; ++code) {
    const HQardoAId id(static_cast<std::int16_t>(code));
    EXPECT_EQ(id.IsValid(), valid.count(code) == 1) << code;
    if (id.ToString()[0] != '#') ++named;
    if (!id.Title().empty()) ++titled;
  }
  EXPECT_EQ(named, 9 + 4);   // companions and the four programs of the system
  EXPECT_EQ(titled, 16 + 3);  // companions and the three titled programs
}

TEST(QardoAIdTest, ReadingFromText) {
  EXPECT_EQ(HQardoAId::FromText(HQardoAId(2).ToString()), 2);
  EXPECT_EQ(HQardoAId::FromText("kernel"), 11);
  EXPECT_EQ(HQardoAId::FromText("Kernel"), 0);
  EXPECT_EQ(HQardoAId::FromText("replicator"), 7);
  EXPECT_EQ(HQardoAId::FromText("rekon"), 19);
  EXPECT_EQ(HQardoAId::FromText(HQardoAId(20).ToString()), 20);
  EXPECT_EQ(HQardoAId::FromText("dbhoist"), 0);  // not a program that links to others
  EXPECT_EQ(HQardoAId::FromText("#70000"), static_cast<std::int16_t>(70000));
  try {
    HQardoAId::FromText("#1a");
    ADD_FAILURE() << "no error raised";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'1a' is not a valid integer value");
  }
}

TEST(QardoAIdsTest, AppendKeepsCodesOnceUnlessAsked) {
  HQardoAIds ids;
  ids.Append(11);
  ids.Append(7);
  ids.Append(11);
  EXPECT_EQ(ids.Count(), 2);
  ids.Append(11, true);
  EXPECT_EQ(ids.Count(), 3);
  EXPECT_TRUE(ids.Contains(7));
  EXPECT_FALSE(ids.Contains(19));
}

TEST(QardoAppTest, BuildTextHasSpecOnlyWhenGiven) {
  EXPECT_EQ(FormatBuildText("20260619011843", "[12]LINUX64", ""), "20260619011843[12]LINUX64");
  EXPECT_EQ(FormatBuildText("20260619011843", "[12]LINUX64", "beta"),
            "20260619011843[12]LINUX64@beta");
  EXPECT_EQ(FormatBuildText("", "[12]LINUX64", ""), "[12]LINUX64");
}

TEST(QardoAppTest, IsNeverInstantiated) {
  try {
    QardoApp app;
    ADD_FAILURE() << "an instance came into being";
  } catch (const EIllegalInvocationException& E) {
    EXPECT_STREQ(E.what(), "QardoApp.Create");
  }
}

TEST(QardoAppTest, IdentityAndInformationTexts) {
  QardoApp::SetIdentity(11, "Dadi", "");
  QardoApp::SetModeText("console");
  const std::string version = BundleInfo::Version(true);
  EXPECT_EQ(QardoApp::Code(), 11);
  EXPECT_EQ(QardoApp::Name(), "kernel");
  EXPECT_EQ(QardoApp::Alias(), "qrd_kernel");
  EXPECT_EQ(QardoApp::Version(), version);
  EXPECT_EQ(QardoApp::Version(qrdavCommon), BundleInfo::Version(false));
  EXPECT_EQ(QardoApp::Build(), FormatBuildText(BundleInfo::BuildTimestamp(), BundleInfo::Build(),
                                               BundleInfo::BuildSpec()));
  EXPECT_EQ(QardoApp::Info(true), "#11 kernel/" + version + "/" + QardoApp::Build());
  EXPECT_EQ(QardoApp::Info(false), "Dadi " + version);
  EXPECT_EQ(QardoApp::Session(),
            Format("console#%d %s:%s@%s(%s)", GetPid(), GetUserName(), GetGroupName(),
                   GetHostName(), QardoApp::ComputerIpStr()));
  EXPECT_TRUE(TRegex(R"(^\S+ \S+ \(Version \d+\.\d+\.\d+\)$)").IsMatch(QardoApp::Environment()))
      << QardoApp::Environment();
  EXPECT_EQ(QardoApp::Runinfo(), "kernel/" + version + "-" + QardoApp::Build() + " <console> (" +
                                     DateTimeToStrOrEmpty("-", QardoApp::LoadTime()) + ")");
  EXPECT_GT(QardoApp::LoadTime(), 0);
  EXPECT_TRUE(QardoApp::HasDisplay());
  QardoApp::SetModeText("daemon");
  EXPECT_FALSE(QardoApp::HasDisplay());
  EXPECT_EQ(QardoApp::ComputerName(), GetHostName());
  std::int64_t ip = 0;
  ASSERT_TRUE(TryTextToIPv4(QardoApp::ComputerIpStr(), ip));
  EXPECT_EQ(QardoApp::ComputerIp(), ip);
  EXPECT_EQ(QardoApp::CurDir(), CurDir());
  QardoApp::SetModeText("");
  QardoApp::SetIdentity(0, "", "");
}

TEST(QardoAppTest, CacheFoldersLieInTheDataFolderAndAreNotWorldWritable) {
  char tmpl[] = "/tmp/qrd-app-XXXXXX";
  const std::string data = ::mkdtemp(tmpl);
  SetDataDir(data);
  QardoApp::SetIdentity(7, "Репликатор", "");
  EXPECT_EQ(QardoApp::CacheDir(), data + "/replicator");
  EXPECT_EQ(QardoApp::CacheDir("ini/x"), data + "/replicator/ini/x");
  struct stat st {};
  ASSERT_EQ(::stat((data + "/replicator/ini/x").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0775u);
  ASSERT_EQ(::stat((data + "/replicator/ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0775u);
  SetDataDir("");
  QardoApp::SetIdentity(0, "", "");
  DeleteTree(data, true);
}

}  // namespace
}  // namespace qardoa

// Database statistics from the monitoring tables of a real embedded database made from
// the creation script: attachments tied to kernel threads, the event alerter found, the
// snapshot's XML and log texts, and the lag check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/base64_text.h"
#include "kernel/globals/db_attachments.h"

namespace qardoa::krn::db_statistics_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::int32_t AttachmentIdOf(TFbAttachment& Att) {
  TFbTransaction tra = Att.StartTransaction();
  TFbResultSet rows = tra.Open("select current_connection from rdb$database");
  const auto id = static_cast<std::int32_t>(rows.Field(0).AsInt64());
  rows.Close();
  tra.Commit();
  return id;
}

std::string Padded(std::int32_t Id) {
  char text[16];
  std::snprintf(text, sizeof text, "%.05d", Id);
  return text;
}

// The content of the first element of that name, empty when absent.
std::string Element(const std::string& Xml, const std::string& Name) {
  const std::size_t from = Xml.find("<" + Name + ">");
  const std::size_t to = Xml.find("</" + Name + ">");
  if (from == std::string::npos || to == std::string::npos) return {};
  return Xml.substr(from + Name.size() + 2, to - from - Name.size() - 2);
}

class DbStatistics : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    ClearDBAttachments();
    fMain = Module("mdm");
    fMainId = static_cast<std::int32_t>(fMain->GetAttachmentId());
    ASSERT_TRUE(RegisterDBAttachment(fMainId, "mdm"));
  }
  void TearDown() override {
    ClearDBAttachments();
    fMain.reset();
    DataModuleTest::TearDown();
  }
  std::string Snapshot(std::int32_t Mode = 256) {
    std::string xml;
    EXPECT_TRUE(fMain->GetDBStatSnapshot(fMain->xROQuery, Mode, &xml));
    return xml;
  }

  std::unique_ptr<TDM_44> fMain;
  std::int32_t fMainId = 0;
};

TEST_F(DbStatistics, MainModuleAndItsAlerterAreTwoNamedAttachments) {
  TFbAttachment alerter = Open();
  const std::int32_t alerterId = AttachmentIdOf(alerter);
  const std::string xml = Snapshot();
  EXPECT_THAT(xml, HasSubstr("<DB_Attachments><Total_count>2</Total_count><Attachment_" + Padded(fMainId) + ">"));
  EXPECT_THAT(Element(xml, "Attachment_" + Padded(fMainId)),
              HasSubstr("<Thread_Name>" + Base64EncodeStr("mdm") + "</Thread_Name>"));
  EXPECT_THAT(Element(xml, "Attachment_" + Padded(alerterId)),
              HasSubstr("<Thread_Name>" + Base64EncodeStr("Event_Alerter") + "</Thread_Name>"));
  std::string name;
  ASSERT_TRUE(GetDBAttachmentName(alerterId, name));
  EXPECT_EQ(name, "Event_Alerter");
  // The embedded engine gives no remote address: NULL reads as an empty text.
  TDBConnections connections;
  ASSERT_TRUE(fMain->GetDBConnections(fMain->xROQuery, connections, false, true, true));
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[0].ATTACHMENT_ID, std::min(fMainId, alerterId));
  EXPECT_EQ(connections[0].REMOTE_ADDRESS, "");
  EXPECT_THAT(xml, HasSubstr("<REMOTE_ADDRESS></REMOTE_ADDRESS>"));
  EXPECT_THAT(xml, HasSubstr("<DATABASE_NAME>"));
  EXPECT_THAT(xml, HasSubstr("<Statistics><OLDEST_TRANSACTION>"));
}

TEST_F(DbStatistics, TwoUnnamedAttachmentsOfTheProcessAreNotTheAlerter) {
  TFbAttachment first = Open();
  TFbAttachment second = Open();
  const std::string xml = Snapshot();
  EXPECT_THAT(xml, HasSubstr("<Total_count>3</Total_count>"));
  EXPECT_THAT(xml, Not(HasSubstr(Base64EncodeStr("Event_Alerter"))));
  std::string name;
  EXPECT_FALSE(GetDBAttachmentName(AttachmentIdOf(first), name));
  EXPECT_FALSE(GetDBAttachmentName(AttachmentIdOf(second), name));
}

TEST_F(DbStatistics, SqlTextOfAnotherAttachmentTravelsAsBase64) {
  TFbAttachment other = Open();
  TFbTransaction tra = other.StartTransaction();
  const std::string sql = "select 1 as a from rdb$database where 1 < 2 and '</Query>' <> ''";
  TFbResultSet rows = tra.Open(sql);
  const std::string xml = Snapshot();
  EXPECT_THAT(xml, HasSubstr("<Query>\"" + Base64EncodeStr(sql) + "\"</Query>"));
  EXPECT_THAT(xml, Not(HasSubstr("1 < 2")));
  // The open transaction is listed with its statement.
  const std::string transactions = xml.substr(xml.find("<Transactions>"));
  EXPECT_THAT(transactions, HasSubstr("<Total_count>"));
  EXPECT_THAT(transactions, HasSubstr(Base64EncodeStr(sql)));
  rows.Close();
  tra.Commit();
}

TEST_F(DbStatistics, LogTextsFollowTheModeBits) {
  TFbAttachment other = Open();
  Snapshot(1 | 2 | 8 | 16);
  const std::string log = testing::MainLogText("app");
  EXPECT_THAT(log, HasSubstr("Cтатистика БД \""));
  EXPECT_THAT(log, HasSubstr("   PageSize="));
  EXPECT_THAT(log, HasSubstr("Список подключений к БД(Всего 2)"));
  EXPECT_THAT(log, HasSubstr("    Thr=\"mdm\""));
  EXPECT_THAT(log, HasSubstr("Список транзакций(Всего = "));
  const std::string detailed = test::ReadFile(GetDatedLogFileName("DB_Stat_Detailed", "log", -1));
  EXPECT_THAT(detailed, HasSubstr("Детальная статистика БД \""));
  EXPECT_THAT(detailed, HasSubstr("*Список подключений к БД(Всего 2)"));
  EXPECT_THAT(detailed, HasSubstr("**Kernel thread attachments 2, Active server attachments 2"));
}

TEST_F(DbStatistics, NoXmlWithoutItsTextAndNoSnapshotOffline) {
  EXPECT_TRUE(fMain->GetDBStatSnapshot(fMain->xROQuery, 256, nullptr));
  fMain->offline.store(true);
  std::string xml = "old";
  EXPECT_FALSE(fMain->GetDBStatSnapshot(fMain->xROQuery, 256, &xml));
  EXPECT_EQ(xml, "");
  TDBStatements statements;
  EXPECT_FALSE(fMain->GetDBStatements(fMain->xROQuery, 0, 0, statements, true, true));
  TDBConnections connections;
  std::vector<std::string> lines;
  EXPECT_EQ(fMain->GetActiveDBConnections(fMain->xROQuery, connections, lines, false), -1);
}

TEST_F(DbStatistics, ActiveConnectionsCountAllOrTheKernelsOwn) {
  TFbAttachment other = Open();
  TDBConnections connections;
  std::vector<std::string> lines;
  EXPECT_EQ(fMain->GetActiveDBConnections(fMain->xROQuery, connections, lines, false), 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines, ::testing::Contains(HasSubstr("\"unknown\"(st=")));
  EXPECT_THAT(lines, ::testing::Contains(HasSubstr("\"mdm\"(st=")));
  // Both attachments belong to this process, the kernel's.
  EXPECT_EQ(fMain->GetActiveDBConnections(fMain->xROQuery, connections, lines, true), 2);
}

TEST_F(DbStatistics, LagOfExactlyTheThresholdTakesNoSnapshot) {
  // A transaction left open holds the oldest active number back.
  TFbAttachment holder = Open();
  TFbTransaction held = holder.StartTransaction();
  held.Execute("update rdb$database set rdb$description = null where 1 = 0", {});
  TFbAttachment pump = Open();
  TDBStat db;
  ASSERT_TRUE(fMain->GetDBStatistics(fMain->xROQuery, db, true, true));
  const std::int64_t seen = static_cast<std::int64_t>(db.NEXT_TRANSACTION) - db.OLDEST_ACTIVE;
  ASSERT_LT(seen, 990);
  // Each transaction started moves the next number on by one.
  for (std::int64_t lag = seen + 1; lag < 1000; ++lag) pump.StartTransaction().Commit();
  EXPECT_FALSE(fMain->CheckDBStats(fMain->xROQuery, 21, 1000));
  EXPECT_TRUE(fMain->CheckDBStats(fMain->xROQuery, 21, 1000));
  EXPECT_THAT(testing::MainLogText("app"), HasSubstr("Старейшая "));
  held.Commit();
}

}  // namespace
}  // namespace qardoa::krn::db_statistics_test

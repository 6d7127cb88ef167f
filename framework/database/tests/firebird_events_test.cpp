#include "framework/database/firebird_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "framework/database/tests/firebird_test_db.h"

namespace qardoa {
namespace {

bool WaitForCondition(const std::function<bool()>& Condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class FirebirdEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    fDb.Exec("create table T (N integer)");
    fDb.Exec("create trigger T_AI for T after insert as begin post_event 'T_ADDED'; end");
  }
  void Insert(int Rows) {
    TFbAttachment att = fDb.Open();
    TFbTransaction tra = att.StartTransaction();
    for (int i = 0; i < Rows; ++i) tra.Execute("insert into T values (?)", {i});
    tra.Commit();
  }
  std::vector<std::string> Received() {
    std::lock_guard lock(fLock);
    return fReceived;
  }

  test::TTestDatabase fDb;
  std::mutex fLock;
  std::vector<std::string> fReceived;
};

TEST_F(FirebirdEvents, EachCommittedPostArrivesOnceByNameUntilUnregistered) {
  TFbAttachment listener = fDb.Open();
  TFbEventAlerter alerter(listener, {"T_ADDED", "OTHER"}, [this](const std::string& Name) {
    std::lock_guard lock(fLock);
    fReceived.push_back(Name);
  });
  alerter.Register();
  EXPECT_TRUE(alerter.Active());
  Insert(3);  // posted three times in one transaction: one delivery
  ASSERT_TRUE(WaitForCondition([&] { return !Received().empty(); }));
  Insert(1);
  ASSERT_TRUE(WaitForCondition([&] { return Received().size() >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Received(), (std::vector<std::string>{"T_ADDED", "T_ADDED"}));
  alerter.Unregister();
  EXPECT_FALSE(alerter.Active());
  Insert(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Received().size(), 2u);
  alerter.Register();  // listens again
  Insert(1);
  EXPECT_TRUE(WaitForCondition([&] { return Received().size() == 3; }));
}

TEST_F(FirebirdEvents, BadNamesAreRefused) {
  TFbAttachment listener = fDb.Open();
  EXPECT_THROW(TFbEventAlerter(listener, {}, nullptr), EFirebirdException);
  EXPECT_THROW(TFbEventAlerter(listener, {std::string(256, 'x')}, nullptr), EFirebirdException);
}

TEST_F(FirebirdEvents, KilledAttachmentRaisesTheLostNoticeOnce) {
  TFbAttachment victim = fDb.Open();
  std::atomic<int> notices{0};
  victim.SetConnectionLostHandler([&] { ++notices; });
  std::int64_t id = 0;
  {
    TFbTransaction tra = victim.StartTransaction();
    id = tra.Open("select current_connection from rdb$database").Field(0).AsInt64();
    tra.Commit();
  }
  {
    TFbAttachment killer = fDb.Open();
    TFbTransaction tra = killer.StartTransaction();
    tra.Execute("delete from mon$attachments where mon$attachment_id = ?", {id});
    tra.Commit();
  }
  for (int i = 0; i < 2; ++i) {
    try {
      TFbTransaction tra = victim.StartTransaction();
      tra.Open("select 1 from rdb$database");
      FAIL() << "the killed attachment still works";
    } catch (const EFirebirdException& E) {
      EXPECT_TRUE(victim.NoteFailure(E)) << E.what() << " " << E.GdsCode();
    }
  }
  EXPECT_EQ(notices.load(), 1);
  EXPECT_FALSE(victim.NoteFailure(EFirebirdException("syntax", 335544569)));
}

}  // namespace
}  // namespace qardoa

// The data-fix framework and registry on real embedded databases.
#include <gtest/gtest.h>

#include <set>

#include "dbupdate/qrddbupdate/data_fix_factory.h"
#include "dbupdate/qrddbupdate/data_module.h"
#include "dbupdate/qrddbupdate/notification.h"
#include "dbupdate/qrddbupdate/tests/library_test_support.h"
#include "dbupdate/qrddbupdate/tests/test_fix_keys.h"
#include "dbupdate/tests/schema_database.h"

namespace qardoa::dbup {
namespace {

class DataFixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNotifyCallback(&test::RecordNotice);
    {
      test::Attachment A(Db.path());
      A.Execute("create table T_FIX_TARGET (I integer)");
      A.Commit();
    }
    std::string Error;
    ASSERT_TRUE(DM.ConnectDB({"", Db.path().string(), "", "", "SYSDBA", "pw"}, Error)) << Error;
    test::ClearNotices();
  }
  void TearDown() override { SetNotifyCallback(nullptr); }
  std::int32_t Count(const std::string& Sql) { return DM.GetIntValueTemplateFunc(Sql); }
  std::int32_t Flags(std::int32_t Version) {
    return Count("select count(*) from UPDATE_FLAGS where VERSION_NUM = " + std::to_string(Version));
  }

  test::ScratchDatabase Db;
  TDM1 DM;
};

TEST_F(DataFixTest, TheRegistryKnowsItsKeysExactly) {
  ASSERT_EQ(TFactory::Keys().size(), 39u);
  std::set<std::int32_t> Versions;
  for (const TFixKey& K : TFactory::Keys()) {
    std::unique_ptr<TAbstractProduct> Fix = DM.fFactory->getObject(K.Key);
    ASSERT_NE(Fix, nullptr) << K.Key;
    Versions.insert(Fix->getVerApp());
    EXPECT_FALSE(Fix->getDescription().empty()) << K.Key;
  }
  EXPECT_EQ(Versions.size(), 39u);

  test::ClearNotices();
  std::unique_ptr<TAbstractProduct> Mrr = DM.fFactory->getObject("NEWMRR");
  ASSERT_NE(Mrr, nullptr);
  EXPECT_EQ(Mrr->ClassName(), "TFixMrr");
  EXPECT_EQ(Mrr->getVerApp(), 371812);
  EXPECT_EQ(Mrr->getDescription(), "базы для изменения \"шлейфов-реле на выход-реле у мрр03\"");
  EXPECT_EQ(test::NoticeTexts(4), std::vector<std::string>{
                                      "В файле обновления найдена команда для модификации БД. Создаем объект TFixMrr"});

  for (const std::string Key : {" NEWMRR", "Newmrr", "NEWMRR ", ""}) {
    test::ClearNotices();
    EXPECT_EQ(DM.fFactory->getObject(Key), nullptr) << Key;
    EXPECT_EQ(test::NoticeTexts(4),
              std::vector<std::string>{"В файле обновления найдена команда для модификации БД " + Key +
                                       ". Но объект не создан. о_О"});
  }
}

TEST_F(DataFixTest, APendingFixFailsAndIsNotRecorded) {
  std::unique_ptr<TAbstractProduct> Fix = DM.fFactory->getObject("CHECKTIME");
  test::ClearNotices();
  EXPECT_FALSE(Fix->patchDB(40, false));
  EXPECT_EQ(Flags(3713), 0);
  const std::vector<std::string> Lines = test::NoticeTexts(4);
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "TFixCheckTime.  НАЧИНАЕМ конвертацию базы для установки в 0 параметра Мобильных ТС "
                      "\"Время проверки\"");
  EXPECT_EQ(Lines[1].rfind("[ERROR] TFixCheckTime.execChanges() -> ", 0), 0u);
  EXPECT_EQ(Lines[2], "Ошибка применения патча - TFixCheckTime");
  EXPECT_FALSE(DM.TransactionW.Active());
}

TEST_F(DataFixTest, AFixRunsOnceAndRerunsByHandWithoutASecondRecord) {
  const std::int32_t Before = test::WritesDone();
  std::unique_ptr<TAbstractProduct> Fix = DM.fFactory->getObject("TEST_WRITES");
  test::ClearNotices();
  EXPECT_TRUE(Fix->patchDB(50, false));
  EXPECT_EQ(Fix->getCountChanges(), 1);
  EXPECT_EQ(Flags(90000001), 1);
  EXPECT_EQ(test::NoticeTexts(4), (std::vector<std::string>{
                                      "TTestWritingFix.  НАЧИНАЕМ конвертацию тестовой таблицы",
                                      "TTestWritingFix.  ЗАКОНЧИЛИ (кол-во 1) конвертацию тестовой таблицы"}));

  test::ClearNotices();
  EXPECT_TRUE(Fix->patchDB(50, false));
  EXPECT_TRUE(test::NoticeTexts(4).empty());
  EXPECT_EQ(test::WritesDone(), Before + 1);

  EXPECT_TRUE(Fix->patchDB(100, true));
  EXPECT_EQ(test::WritesDone(), Before + 2);
  EXPECT_EQ(Count("select count(*) from T_FIX_TARGET"), 2);
  EXPECT_EQ(Flags(90000001), 1);
}

TEST_F(DataFixTest, AFailingInitIsReportedEvenWhenRecorded) {
  ASSERT_TRUE(DM.ExecuteSQLStatement("insert into UPDATE_FLAGS (VERSION_NUM, UPDATEFLAG) values (90000002, 1)"));
  std::unique_ptr<TAbstractProduct> Fix = DM.fFactory->getObject("TEST_INIT_FAILS");
  test::ClearNotices();
  EXPECT_FALSE(Fix->patchDB(10, false));
  EXPECT_EQ(test::NoticeTexts(4),
            (std::vector<std::string>{"[ERROR] Error initContainerHw", "Ошибка применения патча - TTestInitFails"}));
  EXPECT_EQ(Count("select count(*) from T_FIX_TARGET"), 0);
}

TEST_F(DataFixTest, ProgressAtWholeTensOfPercent) {
  const struct {
    std::int32_t Rows;
    std::vector<std::int32_t> Splashes;  // behind the opening one at the caller's position
  } Cases[] = {
      {30, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 10000, 10000, 10000, 10000,
            10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000,
            10000, 10000, 10000}},
      {300, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000}},
  };
  for (const auto& C : Cases) {
    test::RowsToWalk() = C.Rows;
    std::unique_ptr<TAbstractProduct> Fix = DM.fFactory->getObject("TEST_WALKS");
    test::ClearNotices();
    EXPECT_TRUE(Fix->patchDB(25, true));
    std::vector<std::int32_t> Splashes;
    for (const test::TNotice& N : test::Notices())
      if (N.EventType == 1) {
        EXPECT_EQ(N.Text, "Обновление БД ");
        EXPECT_EQ(N.Param2, -1);
        Splashes.push_back(N.Param1);
      }
    ASSERT_FALSE(Splashes.empty());
    EXPECT_EQ(Splashes.front(), 2500);
    EXPECT_EQ(std::vector<std::int32_t>(Splashes.begin() + 1, Splashes.end()), C.Splashes) << C.Rows;
  }
}

TEST(IntContainerHelper, JoinsWithCommas) {
  EXPECT_EQ(TIntContainerHelper::toString({602, 603, 605}), "602,603,605");
  EXPECT_EQ(TIntContainerHelper::toString({}), "");
}

}  // namespace
}  // namespace qardoa::dbup

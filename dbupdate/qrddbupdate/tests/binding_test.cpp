// The update tool's binding loads the real library: both sides agree on the exports, the
// texts and the notices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/database/qrddbupdate.h"
#include "framework/testing/test_paths.h"

namespace qardoa {
namespace {

class TLines : public ILogger {
 public:
  void Write(const std::string& AText) override { Lines.push_back(AText); }
  std::vector<std::string> Lines;
};

TEST(QrddbupdateBinding, LoadsTheLibraryAndReceivesItsNotices) {
  auto Lines = std::make_shared<TLines>();
  SetNotifyLogger(Lines);
  {
    TQrddbupdate Binding(qardoa::test::BuildPath(QARDOA_QRDDBUPDATE_LIBRARY));
    ASSERT_TRUE(Binding.IsLoaded());
    std::vector<std::string> List{"left over"};
    EXPECT_FALSE(Binding.GetAttachments("", "", "/nowhere/x.fdb", "SYSDBA", "pw", "", true, List));
    EXPECT_TRUE(List.empty());
    EXPECT_FALSE(Binding.UpdateDBEx("", "", "/nowhere/x.fdb", "SYSDBA", "pw", "", "", 5));
    EXPECT_FALSE(Binding.CreateDBEx("", "", "/nowhere/x.fdb", "SYSDBA", "pw", "", "", 5));
  }
  SetNotifyLogger(nullptr);
  // The failed connection of the query reports its parameters and its error; the update
  // runs and fails on the missing database; the creation meets the latch.
  ASSERT_GE(Lines->Lines.size(), 5u);
  EXPECT_EQ(Lines->Lines[0].rfind("event#4 0 0 Параметры БД: \n", 0), 0u) << Lines->Lines[0];
  EXPECT_EQ(Lines->Lines[1].rfind("event#4 0 2 [ERROR] Ошибка подключения к базе данных\"Error:  \"", 0),
            0u)
      << Lines->Lines[1];
  EXPECT_EQ(Lines->Lines[2], "event#4 0 0 ОБНОВЛЕНИЕ БАЗЫ ДАННЫХ");
  EXPECT_EQ(std::vector<std::string>(Lines->Lines.end() - 2, Lines->Lines.end()),
            (std::vector<std::string>{
                "event#4 0 0 СОЗДАНИЕ НОВОЙ БАЗЫ ДАННЫХ",
                "event#4 0 2 [ERROR] ЗАБЛОКИРОВАНО. Библиотека выполняет другую задачу."}));
}

}  // namespace
}  // namespace qardoa

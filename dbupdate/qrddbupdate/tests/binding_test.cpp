// The update tool's binding loads the real library: both sides agree on the exports, the
// texts and the notices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/database/qrddbupdate.h"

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
    TQrddbupdate Binding(QARDOA_QRDDBUPDATE_LIBRARY);
    ASSERT_TRUE(Binding.IsLoaded());
    std::vector<std::string> List{"left over"};
    EXPECT_FALSE(Binding.GetAttachments("", "", "/nowhere/x.fdb", "SYSDBA", "pw", "", true, List));
    EXPECT_TRUE(List.empty());
    EXPECT_FALSE(Binding.UpdateDBEx("", "", "/nowhere/x.fdb", "SYSDBA", "pw", "", "", 5));
    EXPECT_FALSE(Binding.CreateDBEx("", "", "/nowhere/x.fdb", "SYSDBA", "pw", "", "", 5));
  }
  SetNotifyLogger(nullptr);
  EXPECT_EQ(Lines->Lines,
            (std::vector<std::string>{
                "event#4 0 0 ОБНОВЛЕНИЕ БАЗЫ ДАННЫХ",
                "event#4 0 0 СОЗДАНИЕ НОВОЙ БАЗЫ ДАННЫХ",
                "event#4 0 2 [ERROR] ЗАБЛОКИРОВАНО. Библиотека выполняет другую задачу."}));
}

}  // namespace
}  // namespace qardoa

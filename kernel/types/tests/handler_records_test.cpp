#include "kernel/types/handler_records.h"

#include <gtest/gtest.h>

namespace qardoa::krn {
namespace {

TEST(HandlerRecords, SizesAndTexts) {
  EXPECT_EQ(sizeof(TMsgHandlerRec), 262u);
  EXPECT_EQ(sizeof(TCmdHandlerRec), 243u);
  EXPECT_EQ(sizeof(TAlarmEventHandlerRec), 258u);
  TMsgHandlerRec msg;
  msg.Setpassword("секрет");
  EXPECT_EQ(msg.password(), "секрет");
  TReactGzAlarmEventRec react;
  react.Setcomment(std::string(250, 'c'));
  EXPECT_EQ(react.comment().size(), 200u);
  TAlarmEventHandlerRec a;
  TAlarmEventHandlerRec b;
  a.next = &b;
  b.prev = &a;
  const PAlarmEventHandlerRec back = a.next->prev;  // packed: read by value
  EXPECT_EQ(back, &a);
  TTableNameRec table;
  table.SetTableComment("Таблица");
  EXPECT_EQ(table.TableComment(), "Таблица");
  EXPECT_EQ(table.TableName(), "");
}

}  // namespace
}  // namespace qardoa::krn

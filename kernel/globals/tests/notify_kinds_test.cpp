#include "kernel/globals/notify_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kernel/types/message_codes.h"

namespace qardoa::krn {
namespace {

TEST(NotifyKinds, TableOrderBitsAndNames) {
  const TKrnNotifyKindTable& kinds = KrnNotifyKinds();
  ASSERT_EQ(kinds.Count, 28);
  EXPECT_EQ(kinds.Items[0].pmCode, 1);
  EXPECT_EQ(kinds.Items[0].EventNum, 0);
  EXPECT_EQ(kinds.Items[0].EventName.Get(), KrnMsgCodeToStr(1).substr(0, 63));
  EXPECT_EQ(kinds.Items[15].pmCode, 13);
  EXPECT_EQ(kinds.Items[15].EventNum, 15);
  EXPECT_EQ(kinds.Items[24].pmCode, 185);
  EXPECT_EQ(kinds.Items[25].pmCode, -3);
  EXPECT_EQ(kinds.Items[25].EventNum, 29);
  EXPECT_EQ(kinds.Items[27].EventName.Get(), "Экспресс-уведомления ХАЛВЕК");
}

TEST(NotifyKinds, FilledOnceWhateverTheThreads) {
  std::vector<const TKrnNotifyKindTable*> seen(4);
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &KrnNotifyKinds(); });
  threads.clear();
  for (const auto* table : seen) EXPECT_EQ(table->Count, 28);
}

TEST(NotifyKinds, AddStopsAtSixtyFour) {
  TKrnNotifyKindTable table;
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(AddNotifyKind(table, i, i % 32, "x"));
  EXPECT_FALSE(AddNotifyKind(table, 99, 1, "y"));
  EXPECT_EQ(table.Count, 64);
  EXPECT_EQ(table.Items[64].pmCode, 0);
  TKrnNotifyKindTable one;
  AddNotifyKind(one, 1, 1, std::string(100, 'n'));
  EXPECT_EQ(one.Items[0].EventName.Get(), std::string(63, 'n'));
}

TEST(NotifyKinds, MaskTests) {
  EXPECT_EQ(NotifyMaskToText((1u << 0) | (1u << 29)),
            KrnNotifyKinds().Items[0].EventName.Get() + "; Баланс ниже критического; ");
  EXPECT_EQ(NotifyMaskToText(0), "");
  EXPECT_TRUE(IsNotifyTypeInMask(13, 1u << 15));
  EXPECT_FALSE(IsNotifyTypeInMask(13, 1u << 14));
  EXPECT_TRUE(IsNotifyTypeInMask(-1, 1u << 30));
  EXPECT_FALSE(IsNotifyTypeInMask(777, 0xFFFFFFFFu));
}

TEST(NotifyKinds, EventTexts) {
  EXPECT_EQ(GetNotifyEventText(-3, true), "");
  EXPECT_EQ(GetNotifyEventText(-3, false), "Баланс ниже критического");
  EXPECT_EQ(GetNotifyEventText(-2, true), "Договор приостановлен");
  EXPECT_EQ(GetNotifyEventText(-4, true), "Авторизационная информация по СМС");
  EXPECT_EQ(GetNotifyEventText(-30, false), "Информация по заявке технику по СМС");
  EXPECT_EQ(GetNotifyEventText(38, true), "Восст.  подчиненного");
  EXPECT_EQ(GetNotifyEventText(309, true), "Темп. ниже нормы");
  EXPECT_EQ(GetNotifyEventText(14, false), KrnMsgCodeToStr(14));
  EXPECT_EQ(GetNotifyEventText(3, true), KrnMsgCodeToStr(3));
}

TEST(NotifyKinds, PhoneKindsAndClimate) {
  EXPECT_EQ(AdjustNotifyKind(2, 2, 1), 0);
  EXPECT_EQ(AdjustNotifyKind(2, 2, 5), 0);
  EXPECT_EQ(AdjustNotifyKind(2, 2, 2), 2);
  EXPECT_EQ(AdjustNotifyKind(3, 3, 6), 0);
  EXPECT_EQ(AdjustNotifyKind(3, 2, 6), 6);
  EXPECT_TRUE(IsClimateNotifyAllowed(true, 297, 2));
  EXPECT_FALSE(IsClimateNotifyAllowed(true, 307, 3));
  EXPECT_TRUE(IsClimateNotifyAllowed(false, 309, 3));
  EXPECT_FALSE(IsClimateNotifyAllowed(false, 14, 1));
}

TEST(NotifyKinds, StatusConversions) {
  EXPECT_EQ(TStatusNotifyCustHelper::getByInt(3), 3);
  EXPECT_EQ(TStatusNotifyCustHelper::getByInt(4), 0);
  EXPECT_EQ(TStatusNotifyCustHelper::toString(0), "Не задано");
  EXPECT_EQ(TStatusNotifyCustHelper::toString(2), "Частично выключено");
  EXPECT_EQ(TStatusNotifyCustHelper::toString(9), "Не задано");
  EXPECT_EQ(TStatusNotifyPhoneHelper::getByInt(2), 2);
  EXPECT_EQ(TStatusNotifyPhoneHelper::getByInt(0), 1);
  EXPECT_EQ(TStatusNotifyPhoneHelper::toString(2), "Выключено");
  EXPECT_EQ(TStatusNotifyPhoneHelper::toString(7), "Включено");
}

}  // namespace
}  // namespace qardoa::krn

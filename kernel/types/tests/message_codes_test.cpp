#include "kernel/types/message_codes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/text/conversions.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn {
namespace {

TEST(MessageCodes, TableHoldsEveryCode) {
  int count = 0;
  for (std::int32_t code = -10; code <= 400; ++code) {
    if (!MsgCodeText(code).empty()) ++count;
  }
  EXPECT_EQ(count, 206);
}

TEST(MessageCodes, SampleTexts) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "Неизвестное сообщение"},
      {1, "Взят"},
      {60, "Опасность пожара (Внимание)"},
      {80, "Восстановление шлейфа \"Патруль\""},
      {156, "Низкое напряжение (менее 10,5 В)"},
      {177, "Получено сообщение \"Тест\" (аб.терминал через Mivok и Tabrix)"},
      {193, "Получено состояние шлейфа «ОС+КЛ»"},
      {221, "ОС+КЛ - сработка2"},
      {336, "Запись протокола работы остановлена (св.место < 1 Гб)"},
      {341, "Получены физические состояния шлейфов"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(KrnMsgCodeToStr(code), text) << code;
}

TEST(MessageCodes, SameTextsAsSomeEventsYetOwnNumbering) {
  EXPECT_EQ(KrnMsgCodeToStr(196), KrnEventCodeToStr(675));
  EXPECT_EQ(KrnMsgCodeToStr(197), KrnEventCodeToStr(676));
  EXPECT_EQ(KrnMsgCodeToStr(334), KrnEventCodeToStr(2025));
  EXPECT_EQ(KrnMsgCodeToStr(335), KrnEventCodeToStr(2026));
}

TEST(MessageCodes, CodesWithoutTextShowTheirNumber) {
  EXPECT_EQ(KrnMsgCodeToStr(51), "Код = 51");
  EXPECT_EQ(KrnMsgCodeToStr(342), "Код = 342");
  EXPECT_EQ(KrnMsgCodeToStr(-1), "Код = -1");
  EXPECT_EQ(KrnMsgCodeToStr(INT_MIN), "Код = -2147483648");
  EXPECT_EQ(KrnMsgCodeToStr(INT_MAX), "Код = 2147483647");
}

TEST(MessageCodes, EveryTextIsStoredInTheKernelCodePage) {
  for (std::int32_t code = 0; code <= 341; ++code) {
    const std::string_view text = MsgCodeText(code);
    if (text.empty()) continue;
    std::string bytes;
    EXPECT_TRUE(TryStrToCodepage(text, bytes, false, CodePage::Cp1251)) << code;
  }
}

}  // namespace
}  // namespace qardoa::krn

#include "kernel/types/transport_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {
namespace {

TEST(TransportResults, RavixTexts) {
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {-999, "Аварийное завершение функции модуля ravix"},
      {0, "Успешное завершение"},
      {-17, "Нет готовности"},
      {128, "Нет готовности"},
      {-3, "Недостаточно ресурсов"},
      {141, "Недостаточно ресурсов"},
      {-111, "Недопустимый адресат"},
      {133, "Недопустимый адресат"},
      {255, "Недопустимая ошибка"},
      {65535, "Неизвестная ошибка"},
      {-115, "Неизвестная ошибка #-115"},
      {-109, "Неизвестная ошибка #-109"},
      {-101, "Неизвестная ошибка #-101"},
      {137, "Неизвестная ошибка #137"},
      {150, "Неизвестная ошибка #150"},
      {65534, "Неизвестная ошибка #65534"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(KrnRavixResultToStr(code), text) << code;
}

TEST(TransportResults, SendResultClassification) {
  struct TCase {
    std::int32_t Result;
    bool CommandMode, Strict, Success;
    std::uint32_t Flags;
  };
  const std::vector<TCase> cases = {
      {148, false, false, true, 0},  {148, true, false, false, 0}, {148, false, true, false, 0},
      {149, false, false, true, 0},  {0, true, true, true, 0},     {-7, true, false, false, 1},
      {-7, true, true, false, 0},    {-7, false, false, false, 0}, {128, true, false, false, 1},
      {133, true, false, false, 1},  {143, true, false, false, 1}, {129, true, false, false, 0},
  };
  for (const TCase& c : cases) {
    std::uint32_t flags = 77;
    EXPECT_EQ(KrnCheckRavixSendResult(c.Result, flags, c.CommandMode, c.Strict), c.Success)
        << c.Result << " " << c.CommandMode << c.Strict;
    EXPECT_EQ(flags, c.Flags) << c.Result;
  }
}

TEST(TransportResults, FileTransferAndConfigTexts) {
  EXPECT_EQ(KrnRavixupResultToStr(-1), "RAVIXUP_ERROR");
  EXPECT_EQ(KrnRavixupResultToStr(-17), "RAVIXUP_ERROR_DEVICE_NOT_READY");
  EXPECT_EQ(KrnRavixupResultToStr(-18), "ErrCode = -18");
  EXPECT_EQ(KrnRavixupResultToStr(5), "");
  EXPECT_EQ(KrnRavixupResultToStr(0), "");
  EXPECT_EQ(KrnCsConfigResultToStr(-1), "Неизвестная ошибка");
  EXPECT_EQ(KrnCsConfigResultToStr(-5), "Ошибка чтения/записи");
  EXPECT_EQ(KrnCsConfigResultToStr(-6), "");
  EXPECT_EQ(KrnCsConfigResultToStr(3), "");
}

}  // namespace
}  // namespace qardoa::krn

#include "kernel/types/kernel_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa::krn {
namespace {

TEST(KernelRoutines, CompactNumberList) {
  struct CompactCase {
    std::string In;
    std::string Out;
  };
  for (const CompactCase& c :
       {CompactCase{"1,2,3,4", "1-4"}, {"1,3", "1,3"}, {"5,6", "5,6"}, {"5,5", "5,5"}, {"", ""},
        {"1,2,3,5,7,8", "1-3,5,7,8"}, {"4", "4"}, {"9,10,11,2,3", "9-11,2,3"}}) {
    EXPECT_EQ(KrnCompactNumberList(c.In), c.Out) << c.In;
  }
  EXPECT_THROW(KrnCompactNumberList("1,x,3"), EConvertError);
  EXPECT_THROW(KrnCompactNumberList("1,,3"), EConvertError);
  EXPECT_EQ(KrnKeyListText(0, "junk"), "Ключей - 0");
  EXPECT_EQ(KrnKeyListText(3, "1,2,3"), "Ключей - 3: 1-3");
}

TEST(KernelRoutines, ConfigurationTexts) {
  EXPECT_EQ(KrnStripOuterQuotes("{\"a b\"}"), "a b");
  EXPECT_EQ(KrnStripOuterQuotes("\"x"), "");
  EXPECT_EQ(KrnStripOuterQuotes("abc"), "abc");
  EXPECT_EQ(KrnRemoveSpacesOutsideQuotes(" NUM = 1 ; IPADDR=\"a b\"\t"), "NUM=1;IPADDR=\"a b\"");
}

TEST(KernelRoutines, ServerParamsText) {
  EXPECT_EQ(KrnServerParamsText(5, 3, "1.2.3.4", "80"),
            "Параметры сервера №2 (GPRS): IP-адрес 1.2.3.4, Порт 80");
  EXPECT_EQ(KrnServerParamsText(0, 0, "", "80"), "Записать в параметры сервера №1 (Ethernet/Wi-Fi)");
  EXPECT_EQ(KrnServerParamsText(3, 0, "h", "1"),
            "Записать в параметры сервера №4 (Ethernet/Wi-Fi): IP-адрес h, Порт 1");
  EXPECT_EQ(KrnServerParamsText(7, 2, "", ""), "Cервер №4 (GPRS)");
  EXPECT_EQ(KrnServerParamsText(4, 4, "i", "p"), "Параметры сервера №1 (GPRS): IP-адрес i, Порт p получены");
  EXPECT_EQ(KrnServerParamsText(4, 6, "", ""),
            "Запросить параметры подключения для сервера №1 (GPRS)");
  EXPECT_EQ(KrnServerParamsText(8, 0, "", ""), "");
  EXPECT_EQ(KrnServerParamsText(0, 7, "", ""), "");
}

TEST(KernelRoutines, AddressAndComment) {
  addr_t addr;
  EXPECT_EQ(KrnAddrToStr(addr), "");
  addr.size = 1;
  addr.address[0] = 7;
  EXPECT_EQ(KrnAddrToStr(addr), "[7]");
  addr.size = 3;
  addr.address[1] = 12;
  addr.address[2] = 3;
  EXPECT_EQ(KrnAddrToStr(addr), "[7.12.3]");
  addr.size = 1000;  // from outside: clamped to the 22 nodes held
  const std::string all = KrnAddrToStr(addr);
  EXPECT_EQ(std::count(all.begin(), all.end(), '.'), 21);

  EXPECT_EQ(KrnAppendComment("Событие", " \t "), "Событие");
  EXPECT_EQ(KrnAppendComment("Событие", "ок"), "Событие (ок)");
  const std::string result = KrnAppendComment(std::string(290, 'a'), "bbbbbbb");
  EXPECT_EQ(result.size(), 255u);
}

TEST(KernelRoutines, VekraKeys) {
  TVekraKeyRec a{};
  a.Number = 9;
  std::uint32_t expected = 2166136261u;
  for (int i = 0; i < 12; ++i) expected *= 16777619u;
  EXPECT_EQ(KrnVekraKeyHash(a), expected);
  TVekraKeyRec b{};
  EXPECT_EQ(KrnVekraKeyHash(a), KrnVekraKeyHash(b));
  EXPECT_FALSE(KrnVekraKeyRecEqual(a, b));
  EXPECT_TRUE(KrnVekraKeyCodeEqual(a, b));
  b.Number = 9;
  EXPECT_TRUE(KrnVekraKeyRecEqual(a, b));
  b.Key[5] = 1;
  EXPECT_FALSE(KrnVekraKeyCodeEqual(a, b));
  EXPECT_NE(KrnVekraKeyHash(a), KrnVekraKeyHash(b));
}

TEST(KernelRoutines, AppDirAndTime) {
  KrnRoutinesInit();
  const std::string dir = KrnGetAppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(KrnLocalToUTC(0), 0);
  EXPECT_EQ(KrnLocalToUTC(-3), -3);
  EXPECT_EQ(KrnUTCToLocal(0), 0);
  const TDateTime t = 46000.5;
  EXPECT_NEAR(KrnUTCToLocal(KrnLocalToUTC(t)), t, 1e-9);
  EXPECT_EQ(kKrnShortDayNames[8], "Пр2");
  EXPECT_EQ(kKrnArmStateWords[5], "Тр");
  EXPECT_EQ(kKrnGprsPanelModels.back(), 432);
}

}  // namespace
}  // namespace qardoa::krn

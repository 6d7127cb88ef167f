#include "kernel/globals/default_device_key.h"

#include <gtest/gtest.h>

#include <string>

namespace qardoa::krn {
namespace {

TEST(DefaultDeviceKey, SettingTextGivesTheWordsOrTheZeroKey) {
  struct TCase {
    std::string Setting;
    bool Valid;
    std::string Text;
  } cases[] = {
      {"0102030405060708090a0B0c0D0e0F10", true, "0102030405060708090A0B0C0D0E0F10"},
      {"FFFFFFFF00000000FFFFFFFF00000001", true, "FFFFFFFF00000000FFFFFFFF00000001"},
      {"", false, std::string(32, '0')},
      {"0102030405060708090A0B0C0D0E0F1", false, std::string(32, '0')},    // 31 digits
      {"0102030405060708090A0B0C0D0E0F100", false, std::string(32, '0')},  // 33 digits
      {"0102030405060708090A0B0C0D0E0F1G", false, std::string(32, '0')},
  };
  for (const TCase& c : cases) {
    SetKrnDefaultDeviceKey({1, 2, 3, 4});
    EXPECT_EQ(SetKrnDefaultDeviceKeyText(c.Setting), c.Valid) << c.Setting;
    EXPECT_EQ(KrnDefaultDeviceKeyText(), c.Text) << c.Setting;
  }
  EXPECT_EQ(KrnDefaultDeviceKey[0].load(), 0u);
  SetKrnDefaultDeviceKeyText("A0B0C0D0000000000000000000000000");
  EXPECT_EQ(KrnDefaultDeviceKey[0].load(), 0xA0B0C0D0u);  // most significant digit first
  SetKrnDefaultDeviceKey({0, 0, 0, 0});
}

}  // namespace
}  // namespace qardoa::krn

#include "kernel/types/radio_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qardoa::krn {
namespace {

TEST(RadioTypes, CommunicationDevices) {
  for (const std::int32_t none : {0, 8, 13, 37, 39, -1})
    EXPECT_EQ(KrnComDevTypeToStr(none), "") << none;
  EXPECT_EQ(KrnComDevTypeToStr(20), "Преобразователь 232/485 (Mixor)");
  EXPECT_EQ(KrnComDevTypeToStr(28), "База Contact-ID");
  EXPECT_EQ(KrnComDevTypeToStr(33), "???");
  EXPECT_EQ(KrnComDevTypeToStr(36), "Порт TCP");
  // Every named subtype has a name of its own.
  std::set<std::string> names;
  int named = 0;
  for (std::int32_t subtype = 1; subtype <= 38; ++subtype) {
    const std::string name = KrnComDevTypeToStr(subtype);
    if (name.empty()) continue;
    ++named;
    names.insert(name);
  }
  EXPECT_EQ(named, 35);
  EXPECT_EQ(names.size(), 35u);
}

TEST(RadioTypes, StationSystems) {
  EXPECT_EQ(KrnStationSystemToStr(0), "");
  EXPECT_EQ(KrnStationSystemToStr(26), "");
  EXPECT_EQ(KrnStationSystemToStr(7), "ОК без модификации");
  EXPECT_EQ(KrnStationSystemToStr(15), "ОФИС");
  std::set<std::string> names;
  for (std::int32_t system = 1; system <= 25; ++system)
    names.insert(KrnStationSystemToStr(system));
  EXPECT_EQ(names.size(), 25u);
  for (const std::int32_t manual : {5, 8, 14, 18})
    EXPECT_NE(KrnStationSystemToStr(manual).find("ручная"), std::string::npos) << manual;
}

TEST(RadioTypes, SarnixDevicesAndFaults) {
  EXPECT_EQ(KrnSarnixCodeToDeviceStr(0), "Неизвестное устройство");
  EXPECT_EQ(KrnSarnixCodeToDeviceStr(1), "Устройство отсутсвует");
  for (const std::uint8_t unknown : {2, 63, 81, 89, 100, 255})
    EXPECT_EQ(KrnSarnixCodeToDeviceStr(unknown), "неизвестно") << int(unknown);
  std::set<std::string> names;
  for (std::uint8_t code = 64; code <= 99; ++code) {
    if (code > 80 && code < 90) continue;
    names.insert(KrnSarnixCodeToDeviceStr(code));
  }
  EXPECT_EQ(names.size(), 27u);
  EXPECT_FALSE(names.count("неизвестно"));
  EXPECT_EQ(KrnSarnixFaultToStr(7), "Пропуск телеграммы");
  EXPECT_EQ(KrnSarnixFaultToStr(0), "Неисправность #0");
  EXPECT_EQ(KrnSarnixFaultToStr(8), "Неисправность #8");
}

TEST(RadioTypes, SarnixCodesAndModels) {
  EXPECT_EQ(KrnSarnixCodeToModel(69), -1);
  EXPECT_EQ(KrnModelToSarnixCode(101), 69);
  EXPECT_EQ(KrnSarnixCodeToModel(75), 408);
  EXPECT_EQ(KrnModelToSarnixCode(119), 75);
  EXPECT_EQ(KrnModelToSarnixCode(122), 75);
  EXPECT_EQ(KrnModelToSarnixCode(408), 0);
  EXPECT_EQ(KrnSarnixCodeToModel(99), 422);
  EXPECT_EQ(KrnSarnixCodeToModel(81), -1);
  EXPECT_EQ(KrnModelToSarnixCode(0), 0);
  for (const std::int32_t model : {103, 114, 151, 407})
    EXPECT_EQ(KrnModelToSarnixCode(model), 91);
  for (const std::int32_t model : {160, 421}) EXPECT_EQ(KrnModelToSarnixCode(model), 95);
  // Every device code with a model maps back to itself from that model, but 75.
  for (std::int32_t code = 70; code <= 99; ++code) {
    const std::int32_t model = KrnSarnixCodeToModel(code);
    if (model < 0 || code == 75) continue;
    EXPECT_EQ(KrnModelToSarnixCode(model), code) << code;
  }
}

}  // namespace
}  // namespace qardoa::krn

#include "kernel/objcache/zorvi_module_conf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/globals/hex_texts.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/types/device_report_texts.h"

namespace qardoa::krn {
namespace {

using testing::CacheTest;
using testing::Node;
using TBytes = std::vector<std::uint8_t>;

constexpr std::int16_t kZcTestOn = 0x01;

class ZorviModuleConf : public CacheTest {
 protected:
  TBytes Conf(std::int32_t Id, std::size_t Size) {
    TBytes buf(Size, 0xEE);
    if (!cache->GetModuleConf(Id, buf)) return {};
    return buf;
  }

  void AddSensor(std::int32_t Id, std::int32_t Parent, std::int16_t Subtype, std::int16_t Flags, std::int16_t Max,
                 std::int16_t Min) {
    AddWith(Node(Id).Par(Parent).Type(162).Sub(Subtype).Flags(Flags), [&](TKrnConfigTreeNodeRec2& r) {
      if (Subtype == 16) {
        r.ObjInfo.LayoutA.TermMaxValue = Max;
        r.ObjInfo.LayoutA.TermMinValue = Min;
      } else {
        r.ObjInfo.LayoutA.HumidityMaxValue = Max;
        r.ObjInfo.LayoutA.HumidityMinValue = Min;
      }
    });
  }

  void AddPowerModule(std::int32_t Id, std::uint16_t Capacity, std::uint8_t Action, std::uint8_t Duration,
                      std::uint16_t Exec, std::uint16_t Events) {
    AddWith(Node(Id).Sub(718), [&](TKrnConfigTreeNodeRec2& r) {
      r.ObjInfo.LayoutC.capacityBattery = Capacity;
      r.ObjInfo.LayoutC.progSwitch = Action;
      r.ObjInfo.LayoutC.timeSwitch = Duration;
      r.ObjInfo.LayoutC.paramExecSwitch = Exec;
      r.ObjInfo.LayoutC.sendEvents = Events;
    });
  }

  static std::string Sensor(std::string_view Prefix, std::uint16_t Raw, std::string_view Unit) {
    std::string value;
    SensorRawToStr(Raw, value);
    return std::string(Prefix) + value + std::string(Unit);
  }
};

TEST_F(ZorviModuleConf, OutputModuleMaskOfActiveChildren) {
  Add(Node(1).Sub(700));
  for (const auto& [id, la, flags] : std::vector<std::tuple<std::int32_t, std::int32_t, std::int16_t>>{
           {2, 1, kZcTestOn}, {3, 29, kZcTestOn}, {4, 5, 0}, {5, 30, kZcTestOn}}) {
    Add(Node(id).Par(1).Type(182).La(la).Flags(flags));
  }
  EXPECT_EQ(Conf(1, 4), (TBytes{0x02, 0x00, 0x00, 0x20}));
  EXPECT_EQ(Conf(1, 6), (TBytes{0x02, 0x00, 0x00, 0x20, 0xEE, 0xEE}));

  Add(Node(10).Sub(700));
  AddAll({Node(11).Par(10).La(0).Flags(kZcTestOn), Node(12).Par(10).La(3).Flags(kZcTestOn), Node(13).Par(10).La(30).Flags(kZcTestOn),
          Node(14).Par(10).La(5)});
  EXPECT_EQ(Conf(10, 4), (TBytes{9, 0, 0, 0}));
  EXPECT_EQ(Conf(10, 3), TBytes{});  // no room for the block
  EXPECT_FALSE(cache->GetModuleConf(10, {}));
}

TEST_F(ZorviModuleConf, ClimateModuleThresholdsOfTheLastLoops) {
  AddWith(Node(1).Sub(706), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.WorkSubState = 0x00010258; });
  AddSensor(2, 1, 16, kZcTestOn, 0x1900, 0x0500);
  AddSensor(3, 1, 16, 0, 0x0102, -2);
  EXPECT_EQ(Conf(1, 12), (TBytes{1, 0x02, 0x01, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0x58, 0x02}));

  AddSensor(4, 1, 17, 0, 0x3000, 0x1000);
  EXPECT_EQ(Conf(1, 12), (TBytes{1, 0x02, 0x01, 0xFE, 0xFF, 0, 0x00, 0x30, 0x00, 0x10, 0x58, 0x02}));
}

TEST_F(ZorviModuleConf, PowerModuleBlock) {
  AddPowerModule(1, 0x1234, 4, 20, 0x0203, 0x0011);
  EXPECT_EQ(Conf(1, 8), (TBytes{0x34, 0x12, 4, 0x03, 0x02, 20, 0x11, 0x00}));
}

TEST_F(ZorviModuleConf, OtherNodesHaveNoConfiguration) {
  AddAll({Node(1).Sub(703), Node(2).Type(162).Sub(700)});
  const TBytes report{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const std::int32_t id : {1, 2, 3, 0}) {
    EXPECT_EQ(Conf(id, 16), TBytes{}) << id;
    EXPECT_EQ(cache->GetModuleConfText(id, report, 1), "") << id;
  }
}

TEST_F(ZorviModuleConf, OutputModuleTexts) {
  Add(Node(1).Sub(700));
  for (std::int32_t la = 0; la <= 5; ++la) Add(Node(10 + la).Par(1).Type(182).La(la).Flags(kZcTestOn));
  struct Case {
    TBytes report;
    std::int32_t mode;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{1, 0x3F, 0, 0, 0}, 0, "\r\nОтв01,Отв02,Отв03,Отв04,Отв05\r\n,Отв06"},
      {{1, 0x01, 0, 0, 0}, 0, "\r\nОтв01"},
      {{1, 0x00, 0x01, 0, 0}, 0, "\r\nОтв09"},
      {{1, 0x00, 0, 0, 0}, 0, ""},
      {{1, 0x3F, 0, 0, 0}, 1, "Конфигурации в модуле и в системе совпадают"},
      {{1, 0x3F, 0, 0, 0}, 3, "Конфигурации в модуле и в системе совпадают"},
      {{1, 0x2F, 0x01, 0, 0}, 1,
       "\r\nКонфигурации в модуле и в системе НЕ совпадают: \r\nЕсть в модуле: Отв09\r\nУказаны в системе: Отв05"},
      {{1, 0x3F, 0, 0, 0}, 2, ""},
      {{0, 0x3F, 0, 0, 0}, 0, ""},
      {{1, 0x3F, 0, 0}, 0, ""},  // a block cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache->GetModuleConfText(1, c.report, c.mode), c.text) << c.mode << " " << +c.report[1];
  }

  Add(Node(20).Par(1).Type(182).La(30).Flags(kZcTestOn));  // output 31 only in the system
  EXPECT_EQ(cache->GetModuleConfText(1, TBytes{1, 0x3F, 0, 0, 0}, 1),
            "\r\nКонфигурации в модуле и в системе НЕ совпадают: \r\nУказаны в системе: Отв31");
}

TEST_F(ZorviModuleConf, ClimateModuleText) {
  AddWith(Node(1).Sub(706), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.WorkSubState = 600; });
  AddSensor(2, 1, 16, kZcTestOn, 0x1900, 0x0500);
  // Reported: period 600, temperature on with the system's thresholds, humidity off.
  const TBytes report{1, 1, 0x00, 0x19, 0x00, 0x05, 0, 0x00, 0x30, 0x00, 0x10, 0x58, 0x02};
  const std::string term = "  Пороговые значения в устройстве: " + Sensor("мин ", 0x0500, "C") + "; " +
                           Sensor("макс ", 0x1900, "C") + "\r\n";
  const std::string humidity = "  Пороговые значения в устройстве: " + Sensor("мин ", 0x1000, "%") + ", " +
                               Sensor("макс ", 0x3000, "%") + "\r\n";
  EXPECT_EQ(cache->GetModuleConfText(1, report, 1),
            "\r\nРассылка показаний датчиков включена:\r\n"
            "  Значение параметра в устройстве: 600 cек.\r\n"
            "  Значение параметра в системе:    600 cек.\r\n"
            "  Значение параметра в системе и в устройстве совпадают.\r\n"
            "Контроль температуры включен:\r\n"
            "  Есть активный датчик температуры в системе.\r\n" +
                term + "  Пороговые значения в системе:    " + Sensor("мин ", 0x0500, "C") + "; " +
                Sensor("макс ", 0x1900, "C") +
                "\r\n"
                "  Пороговые значения в системе и в модуле совпадают.\r\n"
                "Контроль влажности ОТКЛЮЧЕН.\r\n"
                "  Датчик влажности в системе ОТСУТСТВУЕТ или ОТКЛЮЧЕН.\r\n" +
                humidity);
  EXPECT_EQ(cache->GetModuleConfText(1, report, 0),
            "\r\nРассылка показаний датчиков включена:\r\nКонтроль температуры включен:\r\n" + term +
                "Контроль влажности ОТКЛЮЧЕН.\r\n" + humidity);

  TBytes invalid = report;
  invalid[0] = 2;
  EXPECT_EQ(cache->GetModuleConfText(1, invalid, 1), "");
  EXPECT_EQ(cache->GetModuleConfText(1, TBytes(report.begin(), report.end() - 1), 1), "");
}

TEST_F(ZorviModuleConf, ClimateModuleTextAgainstADifferentSystem) {
  AddWith(Node(1).Sub(706), [](TKrnConfigTreeNodeRec2& r) { r.ObjInfo.LayoutA.WorkSubState = 60; });
  AddSensor(2, 1, 16, 0, 0x1900, 0x0500);  // inactive
  AddSensor(3, 1, 17, kZcTestOn, 0x3000, 0x1000);
  const TBytes report{1, 0, 0x00, 0x19, 0x00, 0x05, 1, 0x00, 0x31, 0x00, 0x10, 0, 0};
  const std::string text = cache->GetModuleConfText(1, report, 1);
  for (const std::string line : {"\r\nРассылка показаний датчиков ОТКЛЮЧЕНА.\r\n",
                                 "  Значение параметра в устройстве: 0 cек.\r\n",
                                 "  Значение параметра в системе:    60 cек.\r\n",
                                 "  Значение параметра в системе и в устройстве НЕ СОВПАДАЮТ.\r\n",
                                 "Контроль температуры ОТКЛЮЧЕН.\r\n",
                                 "  Датчик температуры в системе ОТСУТСТВУЕТ или ОТКЛЮЧЕН.\r\n",
                                 "  Пороговые значения в системе и в модуле совпадают.\r\n",
                                 "Контроль влажности включен:\r\n",
                                 "  Есть активный датчик влажности в системе.\r\n",
                                 "  Пороговые значения в системе и в устройстве НЕ СОВПАДАЮТ.\r\n"}) {
    EXPECT_THAT(text, ::testing::HasSubstr(line));
  }
  EXPECT_THAT(text, ::testing::HasSubstr("  Пороговые значения в системе: " + Sensor("мин ", 0x1000, "%") + ", " +
                                         Sensor("макс ", 0x3000, "%") + "\r\n"));
}

TEST_F(ZorviModuleConf, PowerModuleText) {
  AddPowerModule(1, 7, 4, 20, 0x0001, 0x0001);
  const TBytes report{0, 7, 0, 4, 0x01, 0x00, 10, 0x11, 0x00};
  EXPECT_EQ(cache->GetModuleConfText(1, report, 1),
            "Ёмкость аккумулятора в устройстве: 7\r\n"
            "Ёмкость аккумулятора в системе: 7\r\n"
            "  Ёмкость аккумулятора в системе и в устройстве совпадают.\r\n"
            "Список передаваемых событий в устройстве: " +
                KrnPowerUnitEventsText(0x11) +
                "\r\n"
                "Список передаваемых событий в системе: " +
                KrnPowerUnitEventsText(0x01) +
                "\r\n"
                "  Список передаваемых событий в системе и в устройстве НЕ СОВПАДАЮТ.\r\n"
                "Параметры работы реле при неисправности:\r\n"
                "  Действие в устройстве: 4 на 10 сек.\r\n"
                "  Действие в системе: 4 на 20 сек.\r\n"
                "    Действие в системе и в устройстве НЕ СОВПАДАЮТ.\r\n"
                "  Выполнять для событий в устройстве: " +
                KrnPowerUnitFaultsText(0x01) +
                "\r\n"
                "  Выполнять для событий в системе: " +
                KrnPowerUnitFaultsText(0x01) +
                "\r\n"
                "    Выполнять для событий в системе и в устройстве совпадают.\r\n");
  EXPECT_EQ(cache->GetModuleConfText(1, report, 0),
            "Ёмкость аккумулятора в устройстве: 7\r\n"
            "Список передаваемых событий в устройстве: " +
                KrnPowerUnitEventsText(0x11) +
                "\r\n"
                "Параметры работы реле при неисправности:\r\n"
                "  Действие в устройстве: 4 на 10 сек.\r\n"
                "  Выполнять для событий в устройстве: " +
                KrnPowerUnitFaultsText(0x01) + "\r\n");
  EXPECT_EQ(cache->GetModuleConfText(1, TBytes(report.begin(), report.end() - 1), 1), "");
}

TEST_F(ZorviModuleConf, PowerModuleActionsCompareDurationsOnlyWhenShown) {
  struct Case {
    std::uint8_t systemAction, systemDuration, action, duration;
    bool same;
  };
  std::int32_t id = 1;
  for (const Case& c : {Case{2, 20, 2, 10, true}, Case{3, 20, 3, 20, true}, Case{4, 20, 4, 10, false},
                        Case{2, 20, 3, 20, false}, Case{1, 5, 2, 5, false}}) {
    AddPowerModule(id, 0, c.systemAction, c.systemDuration, 0, 0);
    const TBytes report{0, 0, 0, c.action, 0, 0, c.duration, 0, 0};
    EXPECT_THAT(cache->GetModuleConfText(id, report, 1),
                ::testing::HasSubstr(c.same ? "    Действие в системе и в устройстве совпадают."
                                            : "    Действие в системе и в устройстве НЕ СОВПАДАЮТ."))
        << +c.action;
    ++id;
  }
}

}  // namespace
}  // namespace qardoa::krn

// The listing of a device's dated log files and the reading of the server connection slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/globals/tests/test_log.h"
#include "kernel/hardware/device_log_dates.h"
#include "kernel/hardware/server_conn_params.h"

namespace qardoa::krn {
namespace {

namespace fs = std::filesystem;

TEST(DeviceLogDates, DayFoldersHoldingTheDevicesLogAreListedAscending) {
  const fs::path base = testing::TestLogFolder();
  const std::int32_t device = 987654;
  const std::string file = "RAVIX/" + std::to_string(device) + ".log";
  for (const char* day : {"20261203", "20261201", "20261202", "log-20261130", "noday"}) {
    fs::create_directories(base / day / "RAVIX");
    if (std::string(day) != "20261202") std::ofstream(base / day / file) << "x";
  }
  fs::create_directories(base / "20261204" / file);  // a folder where the file should be
  std::string xml = "stale";
  EXPECT_EQ(HW_GetDevLogDates(device, xml), 3);
  EXPECT_EQ(xml, "<COUNT>3</COUNT><DIR>20261130</DIR><DIR>20261201</DIR><DIR>20261203</DIR>");
  EXPECT_EQ(HW_GetDevLogDates(device + 1, xml), 0);
  EXPECT_EQ(xml, "<COUNT>0</COUNT>");
  for (const std::int32_t none : {0, -3}) {
    EXPECT_EQ(HW_GetDevLogDates(none, xml), 0);
    EXPECT_EQ(xml, "");
  }
}

TEST(ServerConnParams, SlotsAreReadByNameInAnyCase) {
  std::vector<TCSParamsRec> list;
  ASSERT_TRUE(ReadCSParamsJson(R"({"CSParams":[{"num":1,"Port":7001,"TYPE":2,"IpAddr":"10.0.0.5","x":9},
                                               {"NUM":"2","PORT":7002},
                                               5,
                                               {}]})",
                               list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Num, 1);
  EXPECT_EQ(list[0].Port, 7001);
  EXPECT_EQ(list[0]._type, 2);
  EXPECT_EQ(list[0].GetIPAddress(), "10.0.0.5");
  EXPECT_EQ(list[1].Num, 2);
  EXPECT_EQ(list[1].GetIPAddress(), "");
  EXPECT_EQ(list[2].Port, 0);
}

TEST(ServerConnParams, AnythingButAListOfSlotsIsRefused) {
  for (const char* json : {"", "[]", "{\"CSParams\":{}}", "{\"csparams\":[{\"NUM\":1}]}", "{\"CSParams\":[]}",
                           "{\"CSParams\":[1,2]}", "{\"CSParams\":[{\"NUM\":1}", "{\"CSParams\":[{\"NUM\":1}]} x"}) {
    std::vector<TCSParamsRec> list(2);
    EXPECT_FALSE(ReadCSParamsJson(json, list)) << json;
    EXPECT_TRUE(list.empty()) << json;
  }
}

}  // namespace
}  // namespace qardoa::krn

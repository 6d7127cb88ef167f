// What a GPRS disconnect of a vehicle unit puts on real workstation links: the end of the
// black-box mode reaches the vehicle program's workstations only for a unit that was in it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/core/gprs_routing.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/tests/many_links_fixture.h"
#include "kernel/vehicles/cars_operator.h"

namespace qardoa::krn {
namespace gprs_disconnect_clients_test {

constexpr std::int32_t kCarId = 31;
constexpr std::int32_t kSeeingOperator = 5;
constexpr std::int32_t kOtherOperator = 6;
constexpr const char* kLogModeEnd = "<LOGDATAREGIME>0</LOGDATAREGIME>";

class GprsDisconnectClients : public testing::ManyLinksTest {
 protected:
  void SetUp() override {
    ManyLinksTest::SetUp();
    TCarsOperator_i::ClearVisibility();
    cache = std::make_unique<TkrnObjCh>(false, 1000);
    kc.store(cache.get());
    auto rec = std::make_unique<TKrnConfigTreeNodeRec2>();
    rec->id = kCarId;
    rec->objType = kCarObjectType;
    rec->ObjSubtype = 1;
    rec->isActive = 1;
    ASSERT_NE(cache->iAddObject(*rec, "test"), nullptr);
    car = cache->Get_ObjectById(kCarId, "test");
    ASSERT_NE(car, nullptr);
    TakePendingCalls();
  }
  void TearDown() override {
    kc.store(nullptr);
    TakePendingCalls();
    TCarsOperator_i::ClearVisibility();
    ManyLinksTest::TearDown();
  }

  // The XML texts each peer link got since the last call.
  std::map<std::int32_t, std::vector<std::string>> XmlArrived() {
    std::size_t xmlCount = 0;
    for (const auto& [peer, list] : Arrivals())
      for (const testing::TArrivalLine& a : list) xmlCount += a.Code == 36 ? 1 : 0;
    std::map<std::int32_t, std::vector<std::string>> texts;
    for (std::size_t k = 0; k < xmlCount; ++k) {
      const std::string line = Peer->TakePrefix("xml ");
      std::istringstream in(line.substr(std::min<std::size_t>(4, line.size())));
      std::int32_t peer = -1;
      std::size_t size = 0;
      std::string hex;
      in >> peer >> size >> hex;
      std::vector<std::uint8_t> bytes;
      EXPECT_TRUE(HexStr2BA(hex, bytes)) << line;
      texts[peer].emplace_back(bytes.begin(), bytes.end());
    }
    return texts;
  }

  static std::size_t WithLogModeEnd(const std::vector<std::string>& Texts) {
    std::size_t n = 0;
    for (const std::string& t : Texts) n += t.find(kLogModeEnd) != std::string::npos ? 1 : 0;
    return n;
  }

  std::unique_ptr<TkrnObjCh> cache;
  PKrnConfigTreeNodeRec2 car = nullptr;
};

TEST_F(GprsDisconnectClients, OnlyAUnitInBlackBoxModeSendsItsEndToTheWorkstations) {
  // 0: a vehicle workstation whose operator sees the car; 1: one whose operator does not.
  Open(2);
  Set(0, kVehicleProgramId, lcsConEstablished, kSeeingOperator);
  Set(1, kVehicleProgramId, lcsConEstablished, kOtherOperator);
  TCarsOperator_i::SetCarVisible(kSeeingOperator, kVehicleProgramId, kCarId, true);
  const std::string off = "<GPRS_OFF>" + std::to_string(kCarId) + "</GPRS_OFF>";

  struct TCase {
    const char* Name;
    std::int16_t LogMode;
    std::size_t Ends;
  };
  for (const TCase& c : {TCase{"outside black-box mode", 0, 0}, TCase{"in black-box mode", 2, 1},
                         TCase{"mode already ended", 0, 0}}) {
    if (c.LogMode != 0) car->ObjInfo.GPSSettings.LOGDATA_Mode = c.LogMode;
    EventGPRS_Disconnect(car, nullptr);
    const auto texts = XmlArrived();
    EXPECT_EQ(texts.count(1), 0u) << c.Name << ": the car is not the other operator's";
    ASSERT_EQ(texts.count(0), 1u) << c.Name;
    const std::vector<std::string>& got = texts.at(0);
    EXPECT_EQ(WithLogModeEnd(got), c.Ends) << c.Name;
    std::size_t offs = 0;
    for (const std::string& t : got) offs += t.find(off) != std::string::npos ? 1 : 0;
    EXPECT_EQ(offs, 1u) << c.Name << ": the disconnect itself is always told";
  }

  // The mode ended outside a disconnect reaches the same workstation alone.
  car->ObjInfo.GPSSettings.LOGDATA_Mode = 1;
  StopBlackBoxLogMode(car);
  const auto texts = XmlArrived();
  ASSERT_EQ(texts.count(0), 1u);
  ASSERT_EQ(texts.at(0).size(), 1u);
  EXPECT_EQ(WithLogModeEnd(texts.at(0)), 1u);
  EXPECT_EQ(texts.count(1), 0u);
}

}  // namespace gprs_disconnect_clients_test
}  // namespace qardoa::krn

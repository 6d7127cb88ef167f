// Test helpers of the door and pass handlers: a reader under the standard device, an access
// zone the reader may be bound to, a key holder cache, and the photo notices sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/custcache/person_cache.h"
#include "kernel/interpreter/tests/arming_test_kit.h"
#include "kernel/transport/client_sends.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kPassReader = 110;
inline constexpr std::int32_t kPassReaderCard = 510;
inline constexpr std::int32_t kPassZone = 700;
inline constexpr std::int32_t kPassHolder = 42;
inline constexpr std::int32_t kPassHolderKey = 4201;
inline constexpr std::int64_t kPassHolderPin = 0xABCD12;
inline constexpr std::int32_t kPassCar = 77;
inline constexpr std::int32_t kPassCarKey = 7701;
inline constexpr std::int64_t kPassCarPin = 0x7707;
inline constexpr std::int32_t kPassAccessLevel = 4;
inline constexpr std::int32_t kPassAlwaysTz = 32;

class PassTestBase : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    InitKrnPersonsCache(16);
    AddAll({Node(kPassReader).Par(kDevice).Type(173).Cust(kPassReaderCard).Label("Считыватель входа"),
            Node(kPassZone).Type(200).Label("Холл")});
    TakeSentClientXml();
  }
  void TearDown() override {
    DisposeKrnPersonsCache();
    krnTzCache.load()->DeleteAccZone(kPassZone, -1);
    ArmingTest::TearDown();
  }

  static void BindReaderToZone() { ASSERT_TRUE(krnTzCache.load()->UpdateAccZone(kPassZone, kPassReader)); }

  // The holder "Иванов Пётр Сидорович" with his key, which his level lets through the zone
  // at any time when Admit.
  static void AddHolder(bool Admit) {
    TKrnPersonInfo p;
    p.Id_Person = kPassHolder;
    p.SetName1(" Пётр");
    p.SetName2("Сидорович");
    p.SetName3("Иванов ");
    p.Photo_id = 9;
    ASSERT_TRUE(kpersons.load()->AddPerson(p));
    TKrnPersonKey key;
    key.Id_Key = kPassHolderKey;
    key.Id_Person = kPassHolder;
    key.PIN = kPassHolderPin;
    key.OWNER_TYPE = 1;
    key.isActive = true;
    key.ValidStartDT = Now() - 1;
    key.ValidStopDT = Now() + 1;
    key.id_level = Admit ? kPassAccessLevel : 0;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(key));
    if (!Admit) return;
    krnTzCache.load()->DeleteAccLevel(kPassAccessLevel);
    krnTzCache.load()->UpdateAccLevel(kPassAccessLevel, kPassZone, kPassAlwaysTz);
    TimeZoneHolds(kPassAlwaysTz, true);
  }

  static void AddCarKey() {
    TKrnPersonKey key;
    key.Id_Key = kPassCarKey;
    key.Id_Person = kPassCar;
    key.PIN = kPassCarPin;
    key.OWNER_TYPE = 2;
    key.isActive = true;
    key.ValidStartDT = Now() - 1;
    key.ValidStopDT = Now() + 1;
    ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(key));
  }

  // The photo notices sent, each as its owner and code tags.
  static std::vector<std::string> PhotoNotices() {
    std::vector<std::string> found;
    for (const TSentClientXml& sent : TakeSentClientXml()) {
      if (sent.AcCode != 4) continue;  // each notice goes to every photo application
      const std::string& x = sent.Xml;
      const std::size_t from = x.find("<ID_OWNER>");
      const std::size_t to = x.find("<ID_OBJ>");
      if (from != std::string::npos && to != std::string::npos) found.push_back(x.substr(from, to - from));
    }
    return found;
  }
  static std::string Photo(std::int32_t Owner, std::int32_t Code) {
    return "<ID_OWNER>" + std::to_string(Owner) + "</ID_OWNER><CODE>" + std::to_string(Code) + "</CODE>";
  }

  // The events written, each without its message id, which the tape assigns.
  static std::vector<TPendingCall> Events(const std::vector<TPendingCall>& Calls) {
    std::vector<TPendingCall> events = CallsOf(Calls, "xLogEvent");
    for (TPendingCall& e : events) e.Args[3] = -1;
    return events;
  }
};

}  // namespace qardoa::krn::testing

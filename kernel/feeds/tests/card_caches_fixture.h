// The card documents' tests: the object, card, persons, phones, card-holder and time-zone caches of the
// kernel, the built-in "always" and "never" zones, a module on the test's database and the
// neighbours' pending answers cleared around each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbops/card_extended_data.h"
#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kAlwaysZone = 1001;
inline constexpr std::int32_t kNeverZone = 1002;

class CardCachesTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    InitKrnCache(64);
    InitKrnCustsCache(16, 1);
    InitKrnPersonsCache(16);
    InitKrnPhonesCache(16);
    InitKrnACustsXOCache(16);
    InitKrnTzCache(16);
    fSavedAlways = AlwaysTimeId.exchange(kAlwaysZone);
    fSavedNever = NeverTimeId.exchange(kNeverZone);
    ClearPendingAnswers();
    ClearPendingCustExts();
    TakePendingCalls();
    dm = Module("cardthr");
    dm->US_Op_id = 7;
  }
  void TearDown() override {
    dm.reset();
    ClearPendingAnswers();
    ClearPendingCustExts();
    AlwaysTimeId.store(fSavedAlways);
    NeverTimeId.store(fSavedNever);
    DisposeKrnTzCache();
    DisposeKrnACustsXOCache();
    DisposeKrnPhonesCache();
    DisposeKrnPersonsCache();
    DoneKrnCustsCache();
    DoneKrnCache();
    FeedsTest::TearDown();
  }

  template <class TEdit>
  static PKrnCustRec Card(std::int32_t Id, TEdit Edit) {
    TKrnCustRec c{};
    c.ID_CUST = Id;
    c.CustNum = 100 + Id;
    c.CustZoneNum = -1;
    Edit(c);
    EXPECT_TRUE(kcusts.load()->AddCust(c, "test"));
    return kcusts.load()->Get_CustById(Id);
  }
  static void AddNode(const NodeSpec& Spec, const std::function<void(TKrnConfigTreeNodeRec2&)>& Edit = {}) {
    std::unique_ptr<TKrnConfigTreeNodeRec2> rec = MakeRec(Spec);
    if (Edit) Edit(*rec);
    ASSERT_NE(kc.load()->iAddObject(*rec, "test"), nullptr);
  }
  static void Person(std::int32_t Id, const std::string& Family, const std::string& Name, const std::string& Patronymic,
                     std::int32_t Job = 0, std::int32_t Dep = 0) {
    TKrnPersonInfo p{};
    p.Id_Person = Id;
    p.SetName3(Family);
    p.SetName1(Name);
    p.SetName2(Patronymic);
    p.JOB = Job;
    p.Dep = Dep;
    ASSERT_TRUE(kpersons.load()->AddPerson3(p));
  }
  static void Phone(std::int32_t Id, std::int32_t Owner, std::int16_t OwnerType, std::int16_t Type,
                    const std::string& Number) {
    TKrnPhoneRec p{};
    p.ID_PHONE = Id;
    p.ID_OWNER = Owner;
    p.OWNER_TYPE = OwnerType;
    p.PHONE_TYPE = Type;
    p.SetPhone(Number);
    ASSERT_TRUE(krnPhonesCache.load()->AddPhone(p));
  }

  // Person as key holder number Num of card Card.
  static void Holder(std::int32_t Card, std::int32_t Person, std::int32_t Num, std::int32_t Role = 0) {
    ASSERT_TRUE(krnACustsXoCache.load()->AddACustsXo(TKrnACustsXORec{Card, Person, Num, Role}));
  }

  std::unique_ptr<TDM_44> dm;

 private:
  std::int32_t fSavedAlways = 0;
  std::int32_t fSavedNever = 0;
};

// The text between "<Name>" and "</Name>", or "<missing>".
inline std::string ElementText(const std::string& Xml, const std::string& Name) {
  const std::string open = "<" + Name + ">";
  const std::size_t from = Xml.find(open);
  if (from == std::string::npos) return "<missing>";
  const std::size_t to = Xml.find("</" + Name + ">", from);
  if (to == std::string::npos) return "<missing>";
  return Xml.substr(from + open.size(), to - from - open.size());
}

}  // namespace qardoa::krn::testing

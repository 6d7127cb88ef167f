// Cards for the card cache's tests, a cache per test and the error log of this binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn::testing {

inline TKrnCustRec Card(std::int32_t Id, std::int32_t Num = 100, std::int32_t Zone = -1) {
  TKrnCustRec card;
  card.ID_CUST = Id;
  card.CustNum = Num;
  card.CustZoneNum = Zone;
  card.SetCustName("Карточка " + std::to_string(Id));
  return card;
}

// The error log of today, as the kernel's log calls write it.
inline std::string ErrorLog() {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(TestLogFolder() + "/" + day + "/err_" + day + ".log");
}

inline std::size_t Occurrences(const std::string& Text, std::string_view What) {
  std::size_t count = 0;
  for (std::size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++count;
  return count;
}

class CustCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestLogFolder(); }
  void SetUp() override { custs = std::make_unique<TkrnCustsCh>(16); }

  PKrnCustRec Add(const TKrnCustRec& Card) {
    EXPECT_TRUE(custs->AddCust(Card, "test"));
    return custs->Get_CustById(Card.ID_CUST);
  }

  std::unique_ptr<TkrnCustsCh> custs;
};

}  // namespace qardoa::krn::testing

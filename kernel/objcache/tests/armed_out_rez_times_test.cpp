#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/objcache/armed_out_rez_times.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

constexpr double kSecond = 1.0 / 86400;

class ArmedOutRezTimes : public CacheTest {
 protected:
  const TDateTime t1 = EncodeDateTime(2026, 3, 7, 10, 0, 0, 0);
  const TDateTime t2 = EncodeDateTime(2026, 3, 7, 11, 30, 0, 0);
  std::vector<std::string> sql;
};

TEST_F(ArmedOutRezTimes, StatementTextsAreExact) {
  EXPECT_TRUE(cache->krnArmedOutRezTime_UpdateRec(5, 50, 2, sql, t1));
  EXPECT_FALSE(cache->krnArmedOutRezTime_UpdateRec(5, 99, 3, sql, t2)) << "a moved deadline answers false";
  EXPECT_TRUE(cache->krnArmedOutRezTime_DelRecByObjId(5, sql));
  const TDateTime midnight = EncodeDate(2026, 3, 8);
  EXPECT_TRUE(cache->krnArmedOutRezTime_UpdateRec(6, 60, 1, sql, midnight));
  EXPECT_TRUE(cache->krnArmedOutRezTime_DelRec(midnight, 6, sql));
  ASSERT_EQ(sql.size(), 5u);
  EXPECT_EQ(sql[0], "insert into ARMED_IN_OUTREZTIME(DT, OBJID, CUSTID, TYPEWORK) values ('" + FloatToKrnStr(t1) +
                        "', 5, 50, 2)");
  EXPECT_EQ(sql[1], "update ARMED_IN_OUTREZTIME set DT = '" + FloatToKrnStr(t2) +
                        "', CUSTID= 50, TYPEWORK = 3 where OBJID = 5")
      << "the stored card stays";
  EXPECT_EQ(sql[2], "delete from ARMED_IN_OUTREZTIME where (OBJID = 5)");
  EXPECT_EQ(sql[3], "insert into ARMED_IN_OUTREZTIME(DT, OBJID, CUSTID, TYPEWORK) values ('" +
                        FloatToKrnStr(midnight) + "', 6, 60, 1)");
  EXPECT_NE(FloatToKrnStr(midnight).find(' '), std::string::npos) << "a whole day keeps its time of day";
  EXPECT_EQ(sql[4], "delete from ARMED_IN_OUTREZTIME where (OBJID = 6)");
}

TEST_F(ArmedOutRezTimes, EarliestDeadlineComesDueAndStays) {
  ASSERT_TRUE(cache->krnArmedOutRezTime_UpdateRec(9, 1, 0, sql, t1));
  ASSERT_TRUE(cache->krnArmedOutRezTime_UpdateRec(3, 2, 0, sql, t1));
  ASSERT_TRUE(cache->krnArmedOutRezTime_UpdateRec(4, 2, 0, sql, t2));
  TArmedWithOutRezTimeRec rec;
  EXPECT_FALSE(cache->krnArmedOutRezTime_GetRec(rec, t1 - kSecond));
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetRec(rec, t1));
  EXPECT_EQ(rec.ObjId, 3) << "one deadline: ordered by object";
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetRec(rec, t2));
  EXPECT_EQ(rec.ObjId, 3) << "the record stays until removed";
  sql.clear();
  EXPECT_FALSE(cache->krnArmedOutRezTime_DelRec(t2, 3, sql)) << "not that object's deadline";
  EXPECT_TRUE(sql.empty());
  EXPECT_TRUE(cache->krnArmedOutRezTime_DelRec(t1, 3, sql));
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetRec(rec, t1));
  EXPECT_EQ(rec.ObjId, 9);
  EXPECT_EQ(rec.custId, 1);
  // Moving object 9 past object 4 puts 4 first.
  EXPECT_FALSE(cache->krnArmedOutRezTime_UpdateRec(9, 1, 7, sql, t2 + kSecond));
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetRec(rec, t2 + kSecond));
  EXPECT_EQ(rec.ObjId, 4);
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetRecByObjId(rec, 9));
  EXPECT_EQ(rec.dt, t2 + kSecond);
  EXPECT_EQ(rec.typeWork, 7);
  EXPECT_EQ(cache->ArmedOutRezTimes().Count(), 2);
}

TEST_F(ArmedOutRezTimes, CustomersAndTheirObjects) {
  std::vector<std::int32_t> ids;
  EXPECT_FALSE(cache->krnArmedOutRezTime_GetAllCustIds(ids));
  EXPECT_TRUE(ids.empty());
  for (const auto& [obj, cust] : std::vector<std::pair<int, int>>{{30, 7}, {10, 7}, {20, 7}, {11, 3}, {12, 9}})
    ASSERT_TRUE(cache->krnArmedOutRezTime_UpdateRec(obj, cust, 0, sql, t1 + obj * kSecond));
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetAllCustIds(ids));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 7, 9}));
  EXPECT_TRUE(cache->krnArmedOutRezTime_GetObjIds(7, 20, ids, true));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{20, 10, 30}));
  EXPECT_TRUE(cache->krnArmedOutRezTime_GetObjIds(7, 20, ids, false));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_TRUE(cache->krnArmedOutRezTime_GetObjIds(5, 44, ids, true));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{44}));
  sql.clear();
  EXPECT_FALSE(cache->krnArmedOutRezTime_DelRecByObjId(99, sql));
  EXPECT_TRUE(sql.empty());
  EXPECT_TRUE(cache->krnArmedOutRezTime_DelRecByObjId(10, sql));
  EXPECT_TRUE(cache->krnArmedOutRezTime_GetObjIds(7, 0, ids, false));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{20, 30}));
}

TEST_F(ArmedOutRezTimes, ClearAndGrowth) {
  EXPECT_FALSE(cache->krnArmedOutRezTime_Clear());
  for (std::int32_t i = 1; i <= 32768; ++i) ASSERT_TRUE(cache->krnArmedOutRezTime_UpdateRec(i, i % 50, 0, sql, t1 + i * kSecond));
  EXPECT_EQ(cache->ArmedOutRezTimes().Capacity(), 32768 + 8192);
  TArmedWithOutRezTimeRec rec;
  ASSERT_TRUE(cache->krnArmedOutRezTime_GetRecByObjId(rec, 32768));
  EXPECT_EQ(rec.custId, 32768 % 50);
  EXPECT_TRUE(cache->krnArmedOutRezTime_Clear());
  EXPECT_EQ(cache->ArmedOutRezTimes().Capacity(), 0);
  EXPECT_FALSE(cache->krnArmedOutRezTime_GetRec(rec, t2));
  ASSERT_TRUE(cache->krnArmedOutRezTime_UpdateRec(1, 1, 0, sql, t1));
  EXPECT_EQ(cache->ArmedOutRezTimes().Capacity(), 32768);
}

}  // namespace
}  // namespace qardoa::krn::testing

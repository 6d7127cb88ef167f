#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::testing {
namespace {

using ObjectNotes = CacheTest;

TEST_F(ObjectNotes, NotesGrowAndAnEmptyTextRemovesThem) {
  EXPECT_EQ(cache->GetObjNotesSize(), 49152) << "an empty table of 4,096 records of 12 bytes";
  std::string note = "kept";
  EXPECT_FALSE(cache->GetObjNote(5, note));
  EXPECT_EQ(note, "kept") << "no note leaves the caller's text";
  EXPECT_FALSE(cache->UpdateObjNote(5, ""));
  EXPECT_TRUE(cache->UpdateObjNote(5, "A"));
  EXPECT_TRUE(cache->UpdateObjNote(5, "B"));
  EXPECT_TRUE(cache->UpdateObjNote(3, "Заметка"));
  ASSERT_TRUE(cache->GetObjNote(5, note));
  EXPECT_EQ(note, "AB");
  EXPECT_EQ(cache->GetObjNotesSize(), 49152 + 2 + static_cast<std::int32_t>(std::string("Заметка").size()));
  EXPECT_TRUE(cache->UpdateObjNote(5, ""));
  EXPECT_FALSE(cache->GetObjNote(5, note));
  EXPECT_TRUE(cache->GetObjNote(3, note));
  cache->ClearObjNotes();
  EXPECT_FALSE(cache->GetObjNote(3, note));
  EXPECT_EQ(cache->ObjNotes().Count(), 0);
}

TEST_F(ObjectNotes, AFullTableGrowsByItsFirstSize) {
  for (std::int32_t id = 5000; id > 0; --id) ASSERT_TRUE(cache->UpdateObjNote(id, "n" + std::to_string(id)));
  EXPECT_EQ(cache->ObjNotes().Count(), 5000);
  EXPECT_EQ(cache->ObjNotes().Capacity(), 8192);
  std::string note;
  for (const std::int32_t id : {1, 4096, 4097, 5000}) {
    ASSERT_TRUE(cache->GetObjNote(id, note)) << id;
    EXPECT_EQ(note, "n" + std::to_string(id));
  }
}

using InfoTimers = CacheTest;

TEST_F(InfoTimers, OneRecordPerObjectAndMode) {
  const TDateTime end1 = EncodeDateTime(2026, 1, 2, 3, 4, 5, 0);
  const TDateTime end2 = end1 + 1;
  EXPECT_TRUE(cache->InfoTimerAction_UpdateRec(20, 32, end1));
  EXPECT_TRUE(cache->InfoTimerAction_UpdateRec(20, 32, end2));
  EXPECT_TRUE(cache->InfoTimerAction_UpdateRec(20, 33, end1));
  EXPECT_TRUE(cache->InfoTimerAction_UpdateRec(10, 32, end1)) << "a record that sorts first";
  EXPECT_EQ(cache->InfoTimerActions().Count(), 3);
  TDateTime end = 0;
  ASSERT_TRUE(cache->InfoTimerAction_GetRec(20, 32, end));
  EXPECT_EQ(end, end2);
  EXPECT_FALSE(cache->InfoTimerAction_GetRec(20, 34, end));

  // The hardware tester's walk over mode 32, removing each record it was given.
  std::vector<std::int32_t> seen;
  std::int32_t pos = 0, objId = 0;
  while (cache->InfoTimerAction_GetNextRec(pos, 32, objId, end)) {
    seen.push_back(objId);
    ASSERT_TRUE(cache->InfoTimerAction_DeleteRec(objId, 32));
    // One step back after the removal and one on before the next call: pos stays.
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{10, 20}));
  pos = 0;
  EXPECT_FALSE(cache->InfoTimerAction_GetNextRec(pos, 32, objId, end)) << "only mode 33 is left";
  EXPECT_TRUE(cache->InfoTimerAction_GetRec(20, 33, end));
  EXPECT_FALSE(cache->InfoTimerAction_DeleteRec(20, 32));
}

TEST_F(InfoTimers, NoArrayBeforeTheFirstRecord) {
  std::int32_t pos = 0, objId = -5;
  TDateTime end = 0;
  EXPECT_FALSE(cache->InfoTimerAction_GetNextRec(pos, 32, objId, end));
  EXPECT_EQ(cache->InfoTimerActions().Capacity(), 0);
  ASSERT_TRUE(cache->InfoTimerAction_UpdateRec(1, 32, 1.0));
  EXPECT_EQ(cache->InfoTimerActions().Capacity(), 8192);
}

using AlarmAutoEnd = CacheTest;

TKrnReactAlarmAutoEndRec AutoEnd(std::uint32_t IdAlarm, TDateTime dt) {
  TKrnReactAlarmAutoEndRec r;
  r.idAlarm = IdAlarm;
  r.idExec = static_cast<std::int32_t>(IdAlarm) * 10;
  r.typeAction = 280;
  r.dt = dt;
  return r;
}

TEST_F(AlarmAutoEnd, TimeOrderWithTheLaterAddedFirstAmongEquals) {
  ASSERT_TRUE(cache->krnReactAlarmAutoEnd_AddRec(AutoEnd(1, 5.0)));
  ASSERT_TRUE(cache->krnReactAlarmAutoEnd_AddRec(AutoEnd(2, 3.0)));
  ASSERT_TRUE(cache->krnReactAlarmAutoEnd_AddRec(AutoEnd(3, 3.0)));
  TKrnReactAlarmAutoEndRec r;
  std::vector<std::uint32_t> order;
  for (std::int32_t i = 0; cache->krnReactAlarmAutoEnd_GetRec(i, r); ++i) order.push_back(r.idAlarm);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 2, 1}));
  EXPECT_FALSE(cache->krnReactAlarmAutoEnd_GetRec(-1, r));
  EXPECT_EQ(r.idExec, 10);
  EXPECT_EQ(r.typeAction, 280);
}

TEST_F(AlarmAutoEnd, FunctionRecordsGoOnlyWhenHandled) {
  ASSERT_TRUE(cache->krnReactAlarmAutoEnd_AddRec(AutoEnd(1, 1.0)));
  ASSERT_TRUE(cache->krnReactAlarmAutoEnd_AddRec(AutoEnd(2, 2.0)));
  std::vector<std::uint32_t> called;
  const auto refuse = [&](const TKrnReactAlarmAutoEndRec& R) {
    called.push_back(R.idAlarm);
    return false;
  };
  const auto handle = [&](const TKrnReactAlarmAutoEndRec& R) {
    called.push_back(R.idAlarm);
    return true;
  };
  EXPECT_FALSE(cache->krnReactAlarmAutoEnd_FuncRec(0, refuse, false, true, true));
  EXPECT_EQ(cache->ReactAlarmAutoEnd().Count(), 2);
  EXPECT_FALSE(cache->krnReactAlarmAutoEnd_FuncRec(-1, handle, false, true, true));
  EXPECT_FALSE(cache->krnReactAlarmAutoEnd_FuncRec(2, handle, false, true, true));
  EXPECT_EQ(called, (std::vector<std::uint32_t>{1})) << "no record, no call";
  // The customer checker's pass: index 0 while handled.
  while (cache->krnReactAlarmAutoEnd_FuncRec(0, handle, false, true, true)) {
  }
  EXPECT_EQ(called, (std::vector<std::uint32_t>{1, 1, 2}));
  EXPECT_EQ(cache->ReactAlarmAutoEnd().Count(), 0);
  // Handled without deletion keeps it; a caller holding the lock passes doUseSync false.
  ASSERT_TRUE(cache->krnReactAlarmAutoEnd_AddRec(AutoEnd(3, 3.0)));
  EXPECT_TRUE(cache->krnReactAlarmAutoEnd_FuncRec(0, handle, false, false, true));
  {
    const SyncWriteGuard guard(cache->ReactAlarmAutoEnd().Lock());
    EXPECT_TRUE(cache->krnReactAlarmAutoEnd_FuncRec(0, handle, true, true, false));
  }
  EXPECT_EQ(cache->ReactAlarmAutoEnd().Count(), 0);
  cache->krnReactAlarmAutoEnd_DelRec(0);
}

}  // namespace
}  // namespace qardoa::krn::testing

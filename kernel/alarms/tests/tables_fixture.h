// Shared helpers of the table tests: record builders, the logs of this test binary read from
// a mark on, and the kernel-wide marks and clock put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "framework/testing/test_files.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/alarms/request_table.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/event_id_marks.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn::testing {

inline TEventRec Ev(std::uint32_t Id, std::int32_t ObjId, std::int32_t CardId,
                    std::int32_t Code = 1, TDateTime At = 45000.5, std::int32_t MsgId = 7) {
  TEventRec e{};
  e.id = Id;
  e.date_time = At;
  e.code = Code;
  e.obj_id = ObjId;
  e.cardid = CardId;
  e.msg_id = MsgId;
  return e;
}

inline TAlarmRec Alarm(std::uint32_t Id, std::int32_t Pot, std::int32_t ObjId, std::int32_t CustId,
                       std::int32_t Fact = 0) {
  TAlarmRec a{};
  a.id = Id;
  a.id_Glass = Pot;
  a.ObjId = ObjId;
  a.CustId = CustId;
  a.AlarmDate = 45000.5;
  a.AlarmFact = Fact;
  a.AlarmStatus = 14;
  return a;
}

// AlarmFact of an alarm tagged with Tag.
inline std::int32_t TaggedFact(std::int32_t Tag) { return kAlarmFactTagged | (Tag << 16); }

inline TOperReqsRec Req(std::int32_t Id, std::int32_t Type, std::int32_t CustId,
                        std::int32_t Class = 0, TDateTime At = 45000.5) {
  TOperReqsRec r{};
  r.id = Id;
  r.ReqType = Type;
  r.CustId = CustId;
  r.ReqClass = Class;
  r.ReqDate = At;
  return r;
}

// The part of a log file written after the mark was taken.
class LogSince {
 public:
  explicit LogSince(std::string Path)
      : fPath(std::move(Path)), fStart(test::ReadFile(fPath).size()) {}
  std::string Text() const {
    const std::string all = test::ReadFile(fPath);
    return all.size() > fStart ? all.substr(fStart) : std::string();
  }

 private:
  std::string fPath;
  std::size_t fStart;
};

inline std::string ErrorLogPath() {
  TestLogFolder();
  const std::string day = FormatDT("yyyymmdd", Now());
  return TestLogFolder() + "/" + day + "/err_" + day + ".log";
}

inline std::string AppLogPath() {
  TestLogFolder();
  const std::string day = FormatDT("yyyymmdd", Now());
  return TestLogFolder() + "/" + day + "/app_" + day + ".log";
}

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestLogFolder();
    KrnDiskFreeBytes = 1073741824;
    MaxEventId.store(0);
    MaxVisibleEventId.store(0);
  }
  void TearDown() override {
    KrnUseSystemClock();
    KrnLogAlarm = false;
    MaxEventId.store(0);
    MaxVisibleEventId.store(0);
  }
};

}  // namespace qardoa::krn::testing

#include "kernel/types/schedule_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qardoa::krn {
namespace {

TEST(ScheduleRecords, PreparedReportHeaderBytes) {
  auto header = std::make_unique<TReportFileHeader3>();
  header->SetReportName("Отчёт по тревогам");
  header->SetFileName("alarms.frp");
  header->ReportDate = 45000.5;
  std::array<std::uint8_t, sizeof(TReportFileHeader3)> bytes{};
  SaveRecord(*header, bytes);
  EXPECT_EQ(bytes[0], 0x3A);
  EXPECT_EQ(bytes[1], 0x3A);
  EXPECT_EQ(bytes[2], 371 & 0xFF);
  EXPECT_EQ(bytes[3], 371 >> 8);
  EXPECT_EQ(bytes[4], 4);
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[6], 17);  // the report name's length in the single-byte code page
  EXPECT_EQ(bytes[270], 10);

  const auto back = LoadRecord<TReportFileHeader3>(bytes);
  EXPECT_EQ(back.GetFileName(), "alarms.frp");
  EXPECT_EQ(back.fReportName.Get(), "Отчёт по тревогам");
  const TDateTime date = back.ReportDate;
  EXPECT_EQ(date, 45000.5);
}

TEST(ScheduleRecords, TextFieldsAreCutToTheirSize) {
  auto task = std::make_unique<TScheduleTaskRec>();
  task->Setname(std::string(120, 'n'));
  EXPECT_EQ(task->Getname(), std::string(100, 'n'));
  task->Setcomment(std::string(230, 'c'));
  EXPECT_EQ(task->fcomment.Get(), std::string(200, 'c'));

  TScheduleActionRec action;
  action.SetstrParam2(std::string(150, 'p'));
  EXPECT_EQ(action.GetstrParam2(), std::string(100, 'p'));
  TScheduleUserPeriodRec period;
  period.SetstrResultLastExec("Выполнено");
  EXPECT_EQ(period.GetstrResultLastExec(), "Выполнено");
}

TEST(ScheduleRecords, TaskArraysAreOwnedAndCopiedDeeply) {
  TScheduleTaskRec task;
  EXPECT_TRUE(task.actions.empty());
  TScheduleUserPeriodRec period;
  period.execPeriods.Items().push_back({3, 0x0000020A});
  period.execTimes.Items().push_back({0.25});
  task.userPeriods.Items().push_back(period);
  task.actions.Items().resize(2);
  task.actions.Items()[1].SetstrParam2("report 7");

  TScheduleTaskRec copy = task;
  copy.actions.Items()[1].SetstrParam2("changed");
  copy.userPeriods.Items()[0].execPeriods.Items().clear();
  EXPECT_EQ(task.actions.Items()[1].GetstrParam2(), "report 7");
  ASSERT_EQ(task.userPeriods.size(), 1u);
  EXPECT_EQ(task.userPeriods.Items()[0].execPeriods.size(), 1u);
  EXPECT_EQ(task.userPeriods.Items()[0].execTimes.ToVector()[0].execTime, 0.25);

  TScheduleTaskRec moved = std::move(copy);
  EXPECT_EQ(moved.actions.size(), 2u);
  EXPECT_TRUE(copy.actions.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
}

}  // namespace
}  // namespace qardoa::krn

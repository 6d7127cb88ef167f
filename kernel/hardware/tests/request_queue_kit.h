// The request thread and the mediators on a copy of the schema database: the kernel's main
// module points at the copy, threads may use the database and the kernel runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/core/main_data_module.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/mediator_threads.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn::testing {

class QueueThreadTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    SetKrnRequestRecording(false);
    TakePendingCalls();
    ClearPendingAnswers();
    KrnMainDM = std::make_unique<TDM_44>(fPath, "SYSDBA", "masterkey", "mdm");
    KrnThreadsDBAllowed.store(true);
    KrnRunning.store(true);
  }
  void TearDown() override {
    KrnThreadsDBAllowed.store(true);
    DoneKrnQueryHandler();
    DoneKrnMediatorThreads();
    KrnRunning.store(false);
    KrnMainDM.reset();
    DataModuleTest::TearDown();
  }

  static bool LogHas(const std::string& Title, const std::string& Text) {
    return MainLogText(Title).find(Text) != std::string::npos;
  }
};

}  // namespace qardoa::krn::testing

// What the tests of the equipment walks, the pump and the links share: an object cache of
// their own, the kernel's values, and the device library's calls recorded in place of a
// runtime where a case needs an answer the real one cannot give.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/testing/test_files.h"
#include "kernel/dbmodule/tests/written_events.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hardware_flags.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/tests/test_log.h"
#include "kernel/globals/this_computer.h"
#include "kernel/hardware/hardware_logs.h"
#include "kernel/hardware/hardware_start.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/ravix_binding.h"
#include "kernel/hardware/request_body_reader.h"
#include "kernel/hardware/tests/request_lines.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn::hwtest {

using testing::DropLocalEventIds;
using testing::TakeCallsAndEvents;
using testing::UseLocalEventIds;

inline std::string DatedLogText(const std::string& Title) {
  const std::string day = FormatDT("yyyymmdd", Now());
  return test::ReadFile(testing::TestLogFolder() + "/" + day + "/" + Title + "_" + day + ".log");
}

inline std::string NamedLogText(const std::string& Name) {
  return test::ReadFile(GetDatedLogFileName(Name, "log", -1));
}

using krn::testing::CallsOf;
using krn::testing::QueuedEventTexts;

class HardwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    fCache = std::make_unique<TkrnObjCh>(false, 1000);
    kc.store(fCache.get());
    fCache->SetUpdateInProgress(false);
    ASSERT_TRUE(InitLocalAlarmsTable());
    KrnAppObjId = 11;
    KrnCompId = 2;
    KrnIsWorking.store(false);
    RavixInited = true;
    RAVIXEnableMSGKrn = true;
    KrnHwOwnBranch = true;
    KrnSetManualClock(EncodeDateTime(2026, 12, 17, 10, 0, 0, 0));
    TakeQueuedKrnRequests();
    UseLocalEventIds();
    TakeCallsAndEvents();
    ClearPendingAnswers();
    fSavedCalls = RavixCalls();
    Fake();
    HwPingHost() = [this](const std::string& Host, std::string& Out, std::int32_t Wait) {
      Ravix.push_back(Format("ping %s %d", Host, Wait));
      Out = fPingOk ? "" : "no answer";
      return fPingOk;
    };
  }
  void TearDown() override {
    RavixCalls() = fSavedCalls;
    HwPingHost() = &Ping;
    DropLocalEventIds();
    FreeLocalAlarmsTable();
    kc.store(nullptr);
    KrnUseSystemClock();
    RavixInited = false;
    HwSwitches().UseOnlyOwnHw = false;
    ClearPendingAnswers();
  }

  // The alarms standing in the kernel's alarm table.
  static std::vector<TAlarmRec> StandingAlarms() {
    std::vector<TAlarmRec> all;
    LocalAlarmTable()->GeAllAlarms(all);
    return all;
  }

  void Fake() {
    TRavixCalls& c = RavixCalls();
    c.log_enable = [](std::int32_t) { return 0; };
    c.set_notification = [this](ravix_notification_t) { Ravix.push_back("notify"); };
    c.create_port = [this](const ravix_port_params_t* P) {
      Ravix.push_back(Format("create %s|%s|%s", P->address, P->method ? P->method : "nil",
                             P->key ? P->key : "nil"));
      return NextPort;
    };
    c.delete_port = [this](std::uint64_t Port) { Ravix.push_back("delete " + std::to_string(Port)); };
    c.set_id = [this](std::uint64_t Port, std::int32_t Id) {
      Ravix.push_back(Format("setid %d %d", static_cast<std::int64_t>(Port), Id));
    };
    c.enable_messages = [this](std::uint64_t Port, std::int32_t Own) {
      Ravix.push_back(Format("enable %d %d", static_cast<std::int64_t>(Port), Own));
      return EnableResult;
    };
    c.disable_messages = [this](std::uint64_t Port) {
      Ravix.push_back("disable " + std::to_string(Port));
      return 0;
    };
    c.get_port_status = [this](std::uint64_t) { return PortStatus; };
    c.messages_enabled = [this](std::uint64_t, std::int32_t* Own) {
      *Own = 1;
      return Receiving;
    };
  }

  TKrnObjNode& Add(std::int32_t Id, std::int32_t ParId, std::int32_t Type, std::int16_t Subtype,
                   std::uint32_t Ip = 0x0700000A, std::uint64_t Port = 0) {
    TKrnConfigTreeNodeRec2 n{};
    n.id = Id;
    n.parID = ParId;
    n.objType = Type;
    n.ObjSubtype = Subtype;
    n.LA = Id;
    n.isActive = 1;
    n.State = 0;
    n.ObjInfo.IPaddress = Ip;
    n.ObjInfo.ravixport = Port;
    n.SetLABEL_("Узел " + std::to_string(Id));
    return *fCache->iAddObject(n, "test");
  }
  PKrnConfigTreeNodeRec2 NodeOf(std::int32_t Id) { return fCache->iGet_ObjectById(Id); }
  std::uint64_t PortOf(std::int32_t Id) {
    const std::uint64_t port = NodeOf(Id)->ObjInfo.ravixport;
    return port;
  }
  std::string States(std::int32_t Id) {
    const PKrnConfigTreeNodeRec2 n = NodeOf(Id);
    return Format("%d,%d,%d", n->State, n->state_ex, static_cast<std::int32_t>(n->state_hw));
  }

  std::unique_ptr<TkrnObjCh> fCache;
  TDM_44 DM{"", "", "", "test"};
  std::vector<std::string> Ravix;
  std::uint64_t NextPort = 101;
  std::int32_t EnableResult = 0;
  std::int32_t PortStatus = 1;
  std::int32_t Receiving = 1;
  bool fPingOk = true;

 private:
  TRavixCalls fSavedCalls;
};

}  // namespace qardoa::krn::hwtest

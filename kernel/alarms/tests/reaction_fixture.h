// The reaction caches of the process, created fresh for each test, and a recording stand-in
// for the data module's callbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/tests/tables_fixture.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/links/dispatch_alarm_status.h"

namespace qardoa::krn::testing {

inline constexpr TDateTime kReactAlarmTime = 46000.25;

// The data module as the cache sees it: every call recorded, answers set by the test.
struct TReactDb {
  std::uint32_t nextAlarm = 5000;
  std::uint32_t nextEvent = 9000;
  std::int32_t nextAction = 1;
  std::int32_t nextRecord = 700;
  // An id the event function gives back instead of a new one (0: a new one).
  std::uint32_t reuseAlarm = 0;
  bool addOk = true;
  bool actionOk = true;
  bool archiveOk = true;

  struct TActionCall {
    std::uint32_t idAlarm;
    std::int32_t idExec;
    std::uint16_t code;
    std::string comment;
  };
  struct TEventCall {
    std::uint32_t alarmIn;
    std::int32_t idExec;
    std::uint16_t action;
    std::uint32_t eventIn;
    bool updAlarm;
    std::uint32_t anId;
  };
  struct TAutoEnd {
    std::uint32_t idAlarm;
    std::int32_t idExec;
    std::uint16_t code;
    TDateTime dt;
  };
  std::vector<std::uint32_t> adds;
  std::vector<TActionCall> actions;
  std::vector<std::pair<std::uint32_t, std::int32_t>> archives;
  std::vector<TEventCall> events;
  std::vector<std::pair<std::int32_t, std::uint32_t>> setEvIds;
  std::vector<TAutoEnd> autoEnds;
  std::int32_t infCalls = 0;

  TAlarmreactDBFunc_Add Add() {
    return [this](std::uint32_t idAlarm, std::int32_t, std::int32_t, std::int32_t, TDateTime, std::int32_t) {
      adds.push_back(idAlarm);
      return addOk;
    };
  }
  TAlarmreactDBFunc_Action Action() {
    return [this](std::uint32_t idAlarm, std::int32_t idExec, std::int32_t, TDateTime, std::int32_t,
                  std::uint16_t code, const std::string& comment, std::int32_t& idAction) {
      actions.push_back({idAlarm, idExec, code, comment});
      if (actionOk) idAction = nextAction++;
      return actionOk;
    };
  }
  TAlarmreactDBFunc_Archive Archive() {
    return [this](std::int32_t& idRecord, std::uint32_t idAlarm, std::int32_t idExec) {
      archives.emplace_back(idAlarm, idExec);
      if (archiveOk) idRecord = nextRecord++;
      return archiveOk;
    };
  }
  TAlarmreactEventFunc Event() {
    return [this](std::uint32_t& alarmid, std::int32_t reactId, std::int32_t, std::int32_t, std::uint16_t action,
                  std::int32_t, const std::string&, std::uint32_t& eventId, bool updAlarm, std::uint32_t anId) {
      events.push_back({alarmid, reactId, action, eventId, updAlarm, anId});
      if (alarmid == 0) alarmid = reuseAlarm != 0 ? reuseAlarm : nextAlarm++;
      if (eventId == 0) eventId = nextEvent++;
      return true;
    };
  }
  TAlarmreactInfAlarmFunc Inf() {
    return [this](bool, std::uint32_t, TDateTime& dtAlarm, std::int32_t&, std::int32_t) {
      ++infCalls;
      dtAlarm = kReactAlarmTime;
      return true;
    };
  }
  TAlarmreactDBFunc_ActionSetEvId SetEvId() {
    return [this](std::int32_t idAction, std::uint32_t idEvent) {
      setEvIds.emplace_back(idAction, idEvent);
      return true;
    };
  }
  TAlarmreactAutoEndAlarmFunc AutoEnd() {
    return [this](std::uint32_t idAlarm, std::int32_t idExec, std::uint16_t code, TDateTime dt) {
      autoEnds.push_back({idAlarm, idExec, code, dt});
    };
  }
};

class ReactTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    FreeReactCaches();
    CreateReactCaches();
    TakeDispatchAlarmStatuses();
  }
  void TearDown() override {
    FreeReactCaches();
    CacheReactLogOn = false;
    TablesTest::TearDown();
  }

  TKrnCacheAlarmreact& Alarms() { return *KrnCacheAlarmreact(); }
  TKrnCacheReactexec& Execs() { return *KrnCacheReactexec(); }
  TKrnCacheReactLinkAlarm& Links() { return *KrnCacheReactLinkAlarm(); }

  // Calls the executor to the alarm (0: a new one) of the card and device.
  bool Call(std::int32_t idExec, std::uint32_t idAlarm = 0, std::int32_t idCust = 100, std::int32_t idDevice = 200) {
    return Alarms().Add(fTree, fUpds, fDb.Add(), fDb.Action(), fDb.Archive(), fDb.Event(), fDb.Inf(), fDb.SetEvId(),
                        45999.5, 180, idAlarm, 0, idCust, idExec, 7, idDevice, 0);
  }
  bool Act(std::uint32_t idAlarm, std::int32_t idExec, std::uint16_t action, TReactOrigin mode = 2,
           const std::string& comment = "", bool withAutoEnd = true, TDateTime dt = 46000.5,
           std::int32_t offset = 180) {
    const TAlarmreactAutoEndAlarmFunc autoEnd = withAutoEnd ? fDb.AutoEnd() : TAlarmreactAutoEndAlarmFunc();
    return Alarms().SetAction(fTree, fUpds, fDb.Action(), fDb.Archive(), fDb.Event(), dt, fDb.SetEvId(), idAlarm, 0,
                              idExec, action, autoEnd, 7, comment, offset, mode);
  }
  bool Mass(std::int32_t idCust, std::int32_t idDevice, std::uint16_t action, std::uint32_t& idEvent, bool findReact,
            bool findGz) {
    return Alarms().MassSetAction(fTree, fUpds, fDb.Action(), fDb.Archive(), fDb.Event(), fDb.SetEvId(), idCust,
                                  idDevice, action, 7, idEvent, fDb.AutoEnd(), 2, "", findReact, findGz);
  }
  void Fresh() {
    fTree.clear();
    fUpds.clear();
  }
  // The entries of (program, executor type, change type) in the change tree.
  std::vector<TRecAlarmActionReact> Tree(std::int16_t Prog, std::uint16_t TypeExec, std::uint8_t TypeAction) const {
    for (const auto& p : fTree)
      if (p.typeProg == Prog)
        for (const auto& e : p.arrExec)
          if (e.typeExec == TypeExec)
            for (const auto& a : e.arrAct)
              if (a.typeAction == TypeAction) return a.arrInfo;
    return {};
  }

  TReactDb fDb;
  TArrProgActionReact fTree;
  TArrAlarmreactUpd fUpds;
};

}  // namespace qardoa::krn::testing

namespace qardoa::krn {
inline bool operator==(const TRecAlarmActionReact& A, const TRecAlarmActionReact& B) {
  return A.idAlarm == B.idAlarm && A.idExec == B.idExec && A.varInfo == B.varInfo;
}
}  // namespace qardoa::krn

// A recorder of whole re-entered records, for the handlers that hand one message per loop
// on to the interpreter, and the fixture of their tests: a device with loops of its own in
// the test kit's tree and the calls its neighbours were asked.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "kernel/interpreter/tests/arming_test_kit.h"

namespace qardoa::krn::testing {

struct TEnteredRec {
  TKrnMsgHandlerRec Rec;
  std::int32_t PrevPmCode = 0;
  std::int32_t Depth = 0;
};

inline std::vector<TEnteredRec>& EnteredRecords() {
  static std::vector<TEnteredRec> records;
  return records;
}

inline TMHEnd NoteEnteredRecord(TMHFrame& F) {
  EnteredRecords().push_back({F.MHR, F.PrevPmCode, F.Depth});
  F.Result = 1000 + F.MHR.MsgCode;
  return TMHEnd::Stop;
}

class LoopWalkTest : public ArmingTest {
 protected:
  void SetUp() override {
    ArmingTest::SetUp();
    EnteredRecords().clear();
  }

  void CatchRecords(std::initializer_list<std::int32_t> Codes) {
    for (const std::int32_t code : Codes) dispatch.Set(code, NoteEnteredRecord, "caught");
  }

  // A node under Parent, active.
  void AddActive(const NodeSpec& Spec) {
    Add(Spec.Flags(1));
  }

  // The (code, loop number) of each record re-entered.
  static std::vector<std::vector<std::int32_t>> EnteredLoops() {
    std::vector<std::vector<std::int32_t>> loops;
    for (const TEnteredRec& e : EnteredRecords()) loops.push_back({e.Rec.MsgCode, e.Rec.ShleifNum});
    return loops;
  }

  static std::vector<std::vector<std::int64_t>> StatesOf(const std::vector<TPendingCall>& Calls,
                                                         std::string_view Name = "xUpdateDeviceState") {
    std::vector<std::vector<std::int64_t>> states;
    for (const TPendingCall& call : CallsOf(Calls, Name)) states.push_back(call.Args);
    return states;
  }
};

}  // namespace qardoa::krn::testing

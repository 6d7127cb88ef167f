// The M7 decoder's tests: a panel behind a communicator in the real object cache with its
// card in the real customer cache, an interpreter whose every code records what it was
// handed (and answers what the test set), and an awaited-event list that answers an
// operator command.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/intake/tests/intake_fixture.h"
#include "kernel/interpreter/message_catalogue.h"

namespace qardoa::krn::testing {

inline constexpr std::int32_t kM7Comm = 6000;
inline constexpr std::int32_t kM7Panel = 6100;
inline constexpr std::int32_t kM7Card = 6500;

// A communicator with an object program of protocol kind 20: its terminal, a panel at
// address 1 under it and four loops of the panel, so that messages name their panel (byte 4)
// and loop (byte 3) by number.
inline constexpr std::int32_t kComm = 6200;
inline constexpr std::int32_t kProgram = 6201;
inline constexpr std::int32_t kUt = 6202;
inline constexpr std::int32_t kOp = 6210;
inline constexpr std::int32_t kOpCard = 6600;

// One record the interpreter was handed.
struct TM7Handed {
  std::int32_t Code;
  std::int32_t Prev;
  TKrnMsgHandlerRec Rec;
  std::vector<std::uint8_t> Mask;  // the mask buffer AER pointed at, for the mask codes
};

inline std::vector<TM7Handed>& M7Handed() {
  static std::vector<TM7Handed> handed;
  return handed;
}

inline std::map<std::int32_t, std::int32_t>& M7Answers() {
  static std::map<std::int32_t, std::int32_t> answers;
  return answers;
}

inline bool IsM7MaskCode(std::int32_t Code) {
  switch (Code) {
    case 73: case 74: case 138: case 139: case 140: case 141: case 148:
      return true;
    default:
      return false;
  }
}

inline TMHEnd RecordM7HandOver(TMHFrame& F) {
  TM7Handed h{F.MHR.MsgCode, F.PrevPmCode, F.MHR, {}};
  if (IsM7MaskCode(F.MHR.MsgCode) && F.MHR.AER != nullptr) {
    const auto* mask = static_cast<const std::uint8_t*>(F.MHR.AER);
    h.Mask.assign(mask, mask + 1 + mask[0]);
  }
  M7Handed().push_back(std::move(h));
  const std::int32_t code = F.MHR.MsgCode;  // packed: read, never bound
  const auto answer = M7Answers().find(code);
  F.Result = answer == M7Answers().end() ? 0 : answer->second;
  return TMHEnd::Stop;
}

inline std::int64_t AerValue(const TKrnMsgHandlerRec& R) {
  return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(R.AER));
}

// The awaited-event list: an operator command for every card, and, when asked, one failure
// that no handler of the standard library expects.
class M7CockedEvents : public RecordingCockedEvents {
 public:
  std::int32_t GetPCComandByCustId2(std::int32_t, std::uint8_t*, bool, bool, bool) override {
    if (ThrowOnce) {
      ThrowOnce = false;
      throw 7;
    }
    return Command;
  }
  std::int32_t Command = 0;
  bool ThrowOnce = false;
};

class M7Test : public IntakeTest {
 protected:
  void SetUp() override {
    IntakeTest::SetUp();
    for (std::int32_t code = 0; code < kMsgCodeCount; ++code) dispatch.Set(code, &RecordM7HandOver, "");
    M7Handed().clear();
    M7Answers().clear();
    AddAll({Node(kM7Comm).Type(155).Sub(1).Label("Коммуникатор"),
            Node(kM7Panel).Par(kM7Comm).Type(157).Sub(5).La(1).Cust(kM7Card).Label("Панель")});
    NodeOf(kM7Panel)->isActive = 1;
    AddCard(kM7Card, [](TKrnCustRec& c) { c.CustStatus = 3; });
    KrnCockedEvents.store(&awaited);
    fExtFrom = test::ReadFile(GetDatedLogFileName("ExtMHl", "log", -1)).size();
    fErrFrom = ErrorLog().size();
    TakeCallsAndEvents();
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    KrnCockedEvents.store(nullptr);
    IntakeTest::TearDown();
  }

  // With Zones the loops belong to zone 7000 (and a message naming one is no branch card's).
  void ProgramTree(std::int16_t PanelSubtype, std::int16_t Loop2Subtype = 1, bool Zones = true) {
    AddAll({Node(kComm).Type(155).Sub(1), Node(kProgram).Par(kComm).Type(170).La(1),
            Node(kUt).Par(kProgram).Type(156).La(0),
            Node(kOp).Par(kUt).Type(157).Sub(PanelSubtype).La(1).Cust(kOpCard)});
    NodeOf(kOp)->isActive = 1;
    for (std::int32_t la = 1; la <= 4; ++la) {
      const std::int16_t sub = la == 2 ? Loop2Subtype : 1;
      ASSERT_NE(AddWith(Node(kOp + la).Par(kOp).Type(162).Sub(sub).La(la).Cust(kOpCard),
                        [&](TKrnConfigTreeNodeRec2& r) { r.ZONE_ID = Zones ? 7000 : 0; }),
                nullptr);
      NodeOf(kOp + la)->isActive = 1;
    }
    AddCard(kOpCard, [](TKrnCustRec& c) { c.CustStatus = 3; });
  }
  TKrnMsgHandlerRec ProgramRec() const {
    TKrnMsgHandlerRec r{};
    r.ComDevId = r.OK_id = kComm;
    r.QardoType = 20;
    r.MsgId = 77;
    return r;
  }

  // A panel of the subtype (and its card's state) in place of the standard one.
  void PanelKind(std::int16_t Subtype) { NodeOf(kM7Panel)->ObjSubtype = Subtype; }
  void CardState(std::int32_t State, std::int32_t StateEx) {
    TkrnCustsCh* cards = kcusts.load();
    const PKrnCustRec card = cards->Get_CustById(kM7Card);
    const auto lock = cards->LockCard(card);
    card->CustStatus = State;
    card->CustStatusEx = StateEx;
  }
  // A loop of the panel at La.
  std::int32_t AddLoop(std::int32_t La, std::int16_t Subtype, std::int32_t Card = 0) {
    const std::int32_t id = kM7Panel + La;
    EXPECT_NE(Add(Node(id).Par(kM7Panel).Type(162).Sub(Subtype).La(La).Cust(Card).Label("Ш" + std::to_string(La))),
              nullptr);
    NodeOf(id)->isActive = 1;
    return id;
  }

  // The record of a message from the panel.
  TKrnMsgHandlerRec Rec() const {
    TKrnMsgHandlerRec r{};
    r.ComDevId = kM7Comm;
    r.OP_id = kM7Panel;
    r.MsgId = 77;
    return r;
  }

  // Decodes Bytes as the message; Tail bytes follow it in the caller's buffer, past its
  // length.
  std::int32_t Decode(TKrnMsgHandlerRec& R, std::initializer_list<std::uint8_t> Bytes, bool Prepared = false,
                      std::initializer_list<std::uint8_t> Tail = {}) {
    std::vector<std::uint8_t> buffer(16384, 0);
    std::size_t i = 0;
    for (const std::uint8_t b : Bytes) buffer[i++] = b;
    for (const std::uint8_t b : Tail) buffer[i++] = b;
    return handler->xM7MsgParser_Auto2(R, buffer.data(), static_cast<std::int64_t>(Bytes.size()), Prepared);
  }
  std::int32_t Decode(std::initializer_list<std::uint8_t> Bytes, bool Prepared = false) {
    TKrnMsgHandlerRec r = Rec();
    return Decode(r, Bytes, Prepared);
  }

  std::vector<std::int32_t> Codes() const {
    std::vector<std::int32_t> codes;
    for (const TM7Handed& h : M7Handed()) codes.push_back(h.Code);
    return codes;
  }
  const TKrnMsgHandlerRec& Last() const { return M7Handed().back().Rec; }

  // The unknown-message events written since the last take.
  std::size_t UnknownEvents() {
    std::size_t n = 0;
    for (const TPendingCall& e : TakeTapeEvents())
      if (e.Args[2] == 520 || e.Args[2] == 736) ++n;
    return n;
  }
  std::string NewErrors() const { return ErrorLog().substr(std::min(fErrFrom, ErrorLog().size())); }
  // The closing timing lines written since the last take.
  std::size_t ClosingLines() {
    const std::string log = test::ReadFile(GetDatedLogFileName("ExtMHl", "log", -1));
    const std::string tail = log.substr(std::min(fExtFrom, log.size()));
    fExtFrom = log.size();
    std::size_t n = 0;
    for (std::size_t at = tail.find("--------------------------xM7MsgParser_Auto2"); at != std::string::npos;
         at = tail.find("--------------------------xM7MsgParser_Auto2", at + 1))
      ++n;
    return n;
  }
  static std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + Part.size())) ++n;
    return n;
  }

  ScopedDispatch dispatch;
  M7CockedEvents awaited;

 private:
  std::size_t fExtFrom = 0;
  std::size_t fErrFrom = 0;
};

}  // namespace qardoa::krn::testing

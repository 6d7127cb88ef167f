// The intake's tests: a handler thread object that is driven by the test (never started),
// with a data module that never connects, over the interpreter's test kit (a real object
// cache, customer cache, alarm table and event tape).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "kernel/globals/device_intake_flags.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/interpreter/tests/interpreter_test_kit.h"

namespace qardoa::krn::testing {

inline std::unique_ptr<TDM_44> UnconnectedModule(void*, const std::string& Db, const std::string& User,
                                                 const std::string& Pswd, const std::string& Name) {
  return std::make_unique<TDM_44>(Db, User, Pswd, Name);
}

// A zeroed packet of the main device family with the given bytes.
inline std::unique_ptr<TkrnDEVPacketHandler> DevPacket(std::uint8_t PType, std::initializer_list<std::uint8_t> Bytes) {
  auto p = std::make_unique<TkrnDEVPacketHandler>();
  p->ptype = PType;
  std::size_t i = 0;
  for (const std::uint8_t b : Bytes) p->data[i++] = b;
  p->DataLen = static_cast<std::int64_t>(Bytes.size());
  return p;
}

inline addr_t Chain(std::initializer_list<std::uint16_t> Nodes) {
  addr_t a{};
  for (const std::uint16_t n : Nodes) a.address[a.size++] = n;
  return a;
}

class IntakeTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    DevQueueOverloaded.store(false);
    ClientNoticesSuppressed.store(false);
    handler = std::make_unique<TKrnDEVMessageHandler>(main, nullptr, 0, &UnconnectedModule);
    TakePendingCalls();
  }
  void TearDown() override {
    handler.reset();
    InterpreterTest::TearDown();
  }

  // The record's message run through the decoders as the thread runs it.
  void Decode(const TkrnDEVPacketHandler& Packet) {
    ASSERT_TRUE(handler->AddRavixMsg(Packet));
    ASSERT_EQ(handler->DoBatch().Handled, 1);
  }

  std::vector<TPendingCall> Calls(std::string_view Name) { return CallsOf(TakePendingCalls(), Name); }

  TDM_44 main{"", "", "", "main"};
  std::unique_ptr<TKrnDEVMessageHandler> handler;
};

}  // namespace qardoa::krn::testing

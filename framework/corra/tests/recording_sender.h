// A message sender that keeps the wire bytes of the last message sent on it, for tests of
// what a client puts on its link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/corra/corra_assbuffer.h"
#include "framework/corra/corra_handler.h"
#include "framework/corra/corra_msg.h"

namespace qardoa::test {

class TRecordingSender : public ICorraMsgSender {
 public:
  ICorraAssbuffer& Assbuffer() override { return buffer; }
  bool Send(TCorraMsg& AMsg) override {
    std::uint32_t length = 0;
    const std::uint8_t* wire = AMsg.GetBuffer(length);
    sent.assign(wire, wire + length);
    return true;
  }
  std::uint64_t GetHandle() override { return 1; }
  std::string GetName() override { return {}; }
  std::int16_t GetAppId() override { return 11; }
  std::string GetRemoteAddr() override { return {}; }
  std::string Info() override { return {}; }
  std::string ToString() override { return {}; }
  std::string ToPrettyString() override { return {}; }
  void Disconnect() override {}
  TCorraAssbuffer buffer{nullptr};
  std::vector<std::uint8_t> sent;
};

}  // namespace qardoa::test

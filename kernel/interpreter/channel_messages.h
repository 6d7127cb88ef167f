// The communication-channel messages (codes 320 and 322 to 327): the service messages of a
// Trelx module, the start of a connection, and the failures and recoveries of a device's
// channels. The handlers are in message_handlers.h.
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

// What one service message of a Trelx module (kind K, value V) writes and how it updates the
// channel table: State and Mode 0 mean no update; KeepResult keeps the table's answer for the
// connection step. Known is false for a kind without a meaning of its own (the event then
// keeps the code and class the record came with). Kind 170 leaves the text to the caller.
struct TTrelxServiceEvent {
  bool Known = false;
  std::int32_t EventCode = 0;
  std::uint32_t EventClass = 0;
  std::string Text;
  std::int32_t State = 0;
  std::int32_t Mode = 0;
  bool KeepResult = false;
};
TTrelxServiceEvent TrelxServiceEvent(std::uint8_t Kind, std::uint8_t Value);

// The address a Trelx module reports with kind 170 and value 187: bytes 0 to 3 an IPv4
// address, first byte first; bytes 4 and 5 the port, high byte first.
struct TTrelxAddress {
  std::string Text;       // "a.b.c.d:port"
  std::uint32_t Ip = 0;   // the four address bytes read as a little-endian number
  std::uint16_t Port = 0;
};
TTrelxAddress TrelxAddress(std::int64_t PinCode);

}  // namespace qardoa::krn

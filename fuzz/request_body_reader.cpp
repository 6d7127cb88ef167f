// The request thread's readers of a queued body, which may come from another kernel over
// a client link: the escaped plain texts, an element left open to the end, a failed
// command's hex bytes and the awaited-event record of code 9.
// Invariants: the command bytes stay within the packet's data less its head; a record is
// taken only from exactly twice its size in hex digits, with its addresses cleared; no
// reader raises or reads past the body.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/request_body_reader.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string body(reinterpret_cast<const char*>(Data), Size);

  for (const char* name : {"AddInfo", "CmdInfo", "INFO", "EVENTINFO", "MSG", "Key"}) {
    const std::string text = krn::ReadRequestText(body, name);
    Check(text.size() <= body.size(), "a text longer than its body");
    const std::string again = krn::ReadRequestText("<" + std::string(name) + ">" + krn::EscapeRequestText(text) +
                                                       "</" + std::string(name) + ">",
                                                   name);
    Check(again == text, "an escaped text does not read back whole");
  }
  Check(krn::ReadTrailingRequestText(body, "Id").size() <= body.size(), "an open element beyond its body");

  krn::TkrnNetnodePacketHandlerRec packet{};
  krn::DecodeFailedCommand(krn::ReadRequestText(body, "HexCmd"), packet);
  Check(packet.DataLen >= 0 && packet.DataLen <= krn::kFailedCommandDataLimit, "command bytes beyond the packet");
  krn::DecodeFailedCommand(body, packet);
  Check(packet.DataLen >= 0 && packet.DataLen <= krn::kFailedCommandDataLimit, "command bytes beyond the packet");

  const std::string hex = krn::GetValueFromXML(body, krn::kAwaitedEventElement);
  krn::TKrnEventHandlerRec rec{};
  if (krn::DecodeAwaitedEventRecord(hex, rec)) {
    Check(hex.size() == 2 * sizeof(krn::TKrnEventHandlerRec), "a record from a text of another size");
    Check(rec.Struct == nullptr && rec.ErrInfo == nullptr && rec.DevList == nullptr, "an address kept");
  }
  return 0;
}

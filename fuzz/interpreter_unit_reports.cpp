// What units report about themselves and their channels, as the interpreter reads it: the
// network's balance text, the loop-state bytes of a state answer, the address of a Trelx
// module and a thermometer's raw value. The first byte picks the reader. Invariants: a
// balance has at most six digits; every loop state is a nibble and a count byte gives two
// loops per byte; the address text ends in the port; a reading text ends in the additional
// text.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/interpreter/app_server_messages.h"
#include "kernel/interpreter/channel_messages.h"
#include "kernel/interpreter/sensor_zone_messages.h"
#include "kernel/interpreter/unit_info_messages.h"

using namespace qardoa::krn;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::uint8_t reader = Data[0] % 4;
  const std::uint8_t* body = Data + 1;
  const std::size_t size = Size - 1;
  switch (reader) {
    case 0: {
      std::int32_t value = 0;
      if (FindBalanceInText(std::string(reinterpret_cast<const char*>(body), size), value))
        Check(value >= -999999 && value <= 999999, "a balance of more than six digits");
      break;
    }
    case 1: {
      std::array<std::uint8_t, 256> buf{};
      std::memcpy(buf.data(), body, size < buf.size() ? size : buf.size());
      const auto states = DecodeLoopPhysStates(buf);
      Check(states.size() == 2u * buf[0], "a count byte that is not two loops per byte");
      for (const TLoopPhysStateRec& s : states) Check(s.State >= 0 && s.State <= 15, "a state wider than a nibble");
      Check(LoopPhysStatesBlock(1, 2, states).size() == 12 + 8 * states.size(), "a block of the wrong length");
      break;
    }
    case 2: {
      std::uint64_t pin = 0;
      std::memcpy(&pin, body, size < sizeof pin ? size : sizeof pin);
      const TTrelxAddress a = TrelxAddress(static_cast<std::int64_t>(pin));
      const std::string port = ":" + std::to_string(a.Port);
      Check(a.Text.size() > port.size() && a.Text.compare(a.Text.size() - port.size(), port.size(), port) == 0,
            "an address text without its port");
      if (size >= 2) {
        const TTrelxServiceEvent e = TrelxServiceEvent(body[0], body[1]);
        Check(e.Known || (e.EventCode == 0 && e.Text.empty()), "an unknown kind with an event of its own");
      }
      break;
    }
    default: {
      if (size < 2) break;
      const auto raw = static_cast<std::uint16_t>(body[0] | (body[1] << 8));
      const std::string info(reinterpret_cast<const char*>(body) + 2, size - 2);
      const std::string text = SensorReadingText(raw, "% ", info);
      Check(text.size() >= info.size() && text.compare(text.size() - info.size(), info.size(), info) == 0,
            "a reading text without the additional text");
      break;
    }
  }
  return 0;
}

// A typed message body as a workstation or the web-service link sends it. Each value is
// read by the kind its one-byte prefix names, the way a request case reads the fields it
// expects in turn, with the reader's traces on.
// Invariants: a read past the end raises the overrun error and leaves the position where
// it was; the position never passes the length; every read value fits what was left.
#include <cstdint>
#include <string>

#include "framework/base/exceptions.h"
#include "fuzz/fuzz_support.h"
#include "kernel/transport/corra_buffer_reader.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::size_t traced = 0;  // the traces run, their text is not kept
  krn::TCorraBufferReader reader(Data, static_cast<std::uint32_t>(Size),
                                 [&](const std::string& Line) { traced += Line.size(); });
  reader.SetFlags(krn::TCorraBufferReader::fLogBuffer | krn::TCorraBufferReader::fLogRead |
                  krn::TCorraBufferReader::fLogField);
  while (reader.HasRemaining()) {
    const std::uint8_t kind = reader.ReadByte("kind");
    const std::uint32_t before = reader.Position();
    const std::uint32_t left = reader.Remaining();
    try {
      switch (kind % 12) {
        case 0: Check(reader.ReadString("s").size() <= 3 * static_cast<std::size_t>(left), "string past the buffer"); break;
        case 1: reader.ReadString("s", kind / 12); break;
        case 2: reader.ReadStringPair("p", "="); break;
        case 3: reader.ReadDateTime("t", (kind & 0x80) != 0); break;
        case 4: Check(reader.ReadBytes("b").size() <= left, "bytes past the buffer"); break;
        case 5: Check(reader.ReadBytes("b", kind / 12).size() == kind / 12u, "bytes of another size"); break;
        case 6: Check(reader.ReadMemory("m")->Bytes.size() <= left, "memory past the buffer"); break;
        case 7: reader.ReadBool("f"); break;
        case 8: reader.ReadSmallInt("i"); break;
        case 9: reader.ReadInteger("i"); break;
        case 10: reader.Skip(kind / 12); break;
        default: reader.Rewind(kind / 12 + 1); if (reader.Position() < before) return 0; break;
      }
    } catch (const qardoa::EBufferOverrunException&) {
      Check(reader.Position() == before, "a failed read moved the position");
      return 0;
    }
    Check(reader.Position() <= Size, "the position passed the length");
  }
  return 0;
}

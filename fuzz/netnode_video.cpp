// The announcement of a received video clip in a device's user-data record, checked as the
// netnode plug-in's udata filter checks it. Input: the record's type word, then its data.
// Invariants: an accepted announcement names a clip of 1 to 19 characters that holds no
// '/', '\\', "..", or control byte, taken from the record's own bytes.
#include <cstdint>
#include <string>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/video_files.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  state().settings.udata_filter = true;
  state().settings.debug = 0x200;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::uint16_t type = static_cast<std::uint16_t>(Data[0] | Data[1] << 8);
  std::string name;
  if (check_announcement(type, Data + 2, Size - 2, name) != 0) return 0;
  Check(!name.empty() && name.size() < video_tag::name_field, "a clip name of the wrong length");
  Check(name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos,
        "a clip name that leaves its folder");
  for (const char ch : name)
    Check(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F, "a control byte in a clip name");
  Check(Size - 2 > video_tag::name, "a name from beyond the record");
  return 0;
}

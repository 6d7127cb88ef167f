// confio requests from a host connection, as the packet intake hands them over. Input: a
// sequence of packets, each a flag byte, a 16-bit little-endian length and the bytes; with
// bit 0 of the flag the packet gets its correct CRC appended, so the requests behind the CRC
// are reached. The folders lie in a scratch folder beside "outside", which the data folder
// links to as "out"; the clock stands at 1,750,000,000 s, so the first handle is
// confio_seed(1750000000) + 1. Invariants: every reply is whole (CRC 0, stated length), answers a
// code 0x20 to 0x28 with that code plus 0x20 (0x46 for a restart), carries the request's
// tag; nothing appears in "outside"; no library appears in the run folder.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "devcore/core/confio_service.h"
#include "devcore/core/net_drivers.h"
#include "devcore/core/net_ports.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_log.h"
#include "devcore/core/host_symbols.h"
#include "devcore/core/tests/fake_net_driver.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore;
using qardoa::fuzz::Check;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kConfioFuzzTime = 1'750'000'000;

std::string Folder(const char* Name) { return qardoa::fuzz::ScratchFolder() + "/" + Name; }

void FreshFolders() {
  for (const char* name : {"conf", "run", "data", "log", "outside"}) {
    std::error_code ec;
    fs::remove_all(Folder(name), ec);
    fs::create_directories(Folder(name), ec);
  }
  ::symlink(Folder("outside").c_str(), (Folder("data") + "/out").c_str());
}

bool HasLibrary(const std::string& Path) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Path, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= 3 && strcasecmp(name.c_str() + name.size() - 3, ".so") == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  std::snprintf(conf_path, sizeof conf_path, "%s", Folder("conf").c_str());
  std::snprintf(run_path, sizeof run_path, "%s", Folder("run").c_str());
  std::snprintf(data_path, sizeof data_path, "%s", Folder("data").c_str());
  std::snprintf(log_path, sizeof log_path, "%s", Folder("log").c_str());
  // A fixed clock gives fixed handle numbers, so that the seeds reach the files.
  set_wall_clock([] { return wall_time{kConfioFuzzTime, 0}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static test::fake_net_driver net;
  FreshFolders();
  if (net_init() != 0) std::abort();
  const int32_t port = net.connect();
  Check(port > 0, "no port for the connection");
  init_confio();

  std::size_t at = 0;
  while (Size - at >= 3) {
    const bool withCrc = Data[at] & 1;
    std::size_t length = Data[at + 1] | (Data[at + 2] << 8);
    at += 3;
    length = std::min(length, Size - at);
    std::vector<std::uint8_t> packet(Data + at, Data + at + length);
    at += length;
    if (withCrc) {
      const std::uint32_t crc = confio_crc(packet.data(), packet.size());
      packet.resize(packet.size() + 4);
      put_le32(packet.data() + packet.size() - 4, crc);
    }
    const int32_t result = net.receive(port, packet_type_confio, packet);
    const auto sent = net.take_sent();
    Check(sent.size() == (result == 0 ? 1u : 0u), "a reply without a request taken, or none");
    if (sent.empty()) continue;
    const std::vector<std::uint8_t>& r = sent[0].bytes;
    Check(r.size() >= 12 && confio_crc(r.data(), r.size()) == 0, "a broken reply");
    Check(get_le16(r.data() + 6) == r.size() - 12, "a reply with a wrong length");
    Check(std::equal(r.begin(), r.begin() + 4, packet.begin()), "a reply with another tag");
    const std::uint8_t code = packet[4];
    Check(r[4] == (code == confio_restart ? 0x46 : code + 0x20), "a reply with a wrong code");
  }
  Check(fs::is_empty(Folder("outside")), "a file outside the folders");
  Check(!HasLibrary(Folder("run")), "a library placed in the run folder");
  exit_confio();
  net_exit();
  return 0;
}

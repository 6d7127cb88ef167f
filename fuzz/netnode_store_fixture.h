// The netnode file store as the xfile and update targets meet it: the packet buffer pool,
// a device in session with a recorded address, and for each input a fresh store holding a
// complete file under update for the device (its start sent) and a download from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devcore/core/pconfig_store.h"
#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/update_protocol.h"
#include "fuzz/fuzz_support.h"

extern "C" char data_path[260];

namespace qardoa::fuzz {

// The data folder, where the file ids' counter is written for every input: in memory when
// the machine offers a memory file system, so that its syncs cost nothing.
inline const std::string& StoreFolder() {
  struct TFolder {
    std::string Path;
    TFolder() {
      Path = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/qrd-fuzz-store-XXXXXX"
                                                         : ScratchFolder() + "/store-XXXXXX";
      if (::mkdtemp(Path.data()) == nullptr) std::abort();
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  };
  static const TFolder folder;
  return folder.Path;
}

inline void PrepareNetnodeStore() {
  using namespace qardoa::devcore::netnode;
  Prepare();
  log_enable(0);
  std::snprintf(data_path, sizeof data_path, "%s", StoreFolder().c_str());
  if (init_buffers(0, 0) != 0) std::abort();
  state().table = std::make_unique<device_table>(4);
  state().table->add_or_update(7, key16{1}, 0, nullptr);
  devcore::netnode::netnode_device& d = *state().table->find(7);
  d.in_session = 1;
  d.peer_address = 0x0100007F;
  d.peer_port = 40001;
}

class NetnodeStore {
 public:
  NetnodeStore() {
    using namespace qardoa::devcore::netnode;
    // File ids 1 (the update's file) and 2 (the download's), for every input.
    const std::string profile = StoreFolder() + "/netnode.dat";
    set_pconfig_int(profile.c_str(), "files", "cookie", 1);
    file_store& s = files();
    s.clear();
    if (!s.allocate()) std::abort();
    // Inputs may grow a download up to the limit; a small one keeps each input quick.
    s.max_transfer = 1u << 20;
    // Three bytes "abc" with their MD5 digest.
    static const std::uint8_t kDigest[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    std::vector<std::uint8_t> r(32, 0);
    r[0] = 2;
    r[4] = 7;
    r[12] = 3;
    std::memcpy(&r[16], kDigest, 16);
    const char name[] = "dir/fw.bin";
    r.insert(r.end(), name, name + sizeof name);
    Run(r);
    Run({6, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'});
    Run({10, 0, 0, 0, 7, 0, 0, 0});
    Run({12, 0, 0, 0, 7, 0, 0, 0});
    file_record* made = nullptr;
    up_get_file(7, 0, 0xFFFFFFFF, "clip.avi", &made);
    Drain();
  }
  ~NetnodeStore() {
    Drain();
    qardoa::devcore::netnode::files().clear();
  }
  std::uint32_t device_id() const { return 7; }
  qardoa::devcore::netnode::netnode_device* device() const {
    return qardoa::devcore::netnode::state().table->find(7);
  }

 private:
  static void Run(std::vector<std::uint8_t> r) {
    qardoa::devcore::netnode::run_xfile(r.data(), static_cast<std::int32_t>(r.size()),
                                        static_cast<std::int32_t>(r.size()));
  }
  static void Drain() {
    using namespace qardoa::devcore::netnode;
    while (pkt_buf* b = buffers()->take_full()) buffers()->give_back(b);
  }
};

}  // namespace qardoa::fuzz

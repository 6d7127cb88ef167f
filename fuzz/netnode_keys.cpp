// The netnode plug-in's key files: the key store "netnode.db" (64-byte slots enciphered under
// the store key, each with its check value) and the installation key file "netnode.keys"
// (lines "name = 32 hex digits"). Input: one byte choosing the file (even the store, odd the
// key file), then its bytes.
// Invariants: a record found for a device carries the device's number; a record saved for a
// device is found again unchanged, whatever the slots around it hold.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/installation_keys.h"
#include "devcore/netnode/key_store.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

namespace {

// The store key the seeds are written with: bytes 0x20 to 0x2F.
key128 StoreKey() {
  key128 key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x20 + i);
  return key;
}

void Store(const std::uint8_t* Data, std::size_t Size) {
  const std::string path = qardoa::fuzz::ScratchFolder() + "/netnode.db";
  qardoa::fuzz::WriteFile(path, Data, Size);
  key_store store;
  if (store.open(path, StoreKey()) != 0) std::abort();
  // Devices 1 to 16 start their probe sequences at slots 0 to 15.
  const std::uint32_t slots = static_cast<std::uint32_t>(std::min<std::size_t>(Size / key_slot_size + 1, 16));
  for (std::uint32_t device = 1; device <= slots; ++device) {
    const std::optional<key_record> found = store.find_record(device);
    if (found) Check(found->number == device, "a record of another device found");
  }
  key_record record;
  record.number = slots;
  record.session_key = StoreKey();
  record.serial = {1, 2, 3, 4, 5, 6, 7, 8};
  record.address = 0x0100007F;
  record.port = 40001;
  if (store.save_record(slots, record) == 0) {
    const std::optional<key_record> back = store.find_record(slots);
    Check(back.has_value(), "a saved record not found");
    Check(back->number == slots && back->session_key == record.session_key &&
              back->serial == record.serial && back->address == record.address &&
              back->port == record.port,
          "a saved record read back changed");
  }
}

void KeyFile(const std::uint8_t* Data, std::size_t Size) {
  const std::string folder = qardoa::fuzz::ScratchFolder();
  const std::string path = folder + "/" + installation_key_file;
  qardoa::fuzz::WriteFile(path, Data, Size);
  ::chmod(path.c_str(), 0600);
  read_installation_key(folder, "storekey");
  read_installation_key(folder, "masterkey");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  if (Data[0] % 2 == 0)
    Store(Data + 1, Size - 1);
  else
    KeyFile(Data + 1, Size - 1);
  return 0;
}

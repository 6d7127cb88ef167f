// The netnode plug-in's device table file "netnode.tab" as the host writes it: signature at
// 0 or 2,048, the header, the check value over the covered length, the records; a file that
// passes is applied to a small device table, with a default device key.
// Invariants: accepted records lie inside the input and inside the covered length; every
// device of the table afterwards carries a 24-bit id listed in the records.
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

#include "devcore/core/runtime_log.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/table_file.h"
#include "fuzz/fuzz_support.h"

using namespace qardoa::devcore::netnode;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  log_enable(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::optional<table_records> records = check_table_bytes(Data, Size);
  if (!records) return 0;
  const std::uint8_t* end = records->first + std::size_t{records->count} * records->record_size;
  Check(records->first >= Data && end <= Data + Size, "records outside the file");
  Check(records->count >= 1 && records->count <= table_max_records, "a record count out of range");

  std::set<std::uint64_t> listed;
  for (std::uint32_t i = 0; i < records->count; ++i)
    listed.insert(le32_at(records->first + std::size_t{i} * records->record_size) & 0xFFFFFF);
  state().table = std::make_unique<device_table>(16);
  state().table->add_or_update(0xABCDEF, key16{}, 0, nullptr);
  const key16 fallback{1, 2, 3};
  update_device_table(*state().table, *records, fallback);
  state().table->for_each([&](netnode_device& d) {
    Check(listed.count(d.id) == 1, "a device the records do not list");
  });
  Check(state().table->busy() == 0, "the busy counter left raised");
  state().table.reset();
  return 0;
}

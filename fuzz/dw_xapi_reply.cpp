// What dw.so reads from a connection server: xapi replies of the table service.
// Input: one reply packet as ravix.so hands it over.
// Invariants: the reply data lies inside the packet; a list layout is always 876 bytes with
// at most 8 items and a length field that matches them.
#include <cstdint>

#include "devcore/bip/le_bytes.h"
#include "fuzz/fuzz_support.h"
#include "platform/dw/dw.h"
#include "platform/dw/xapi_frames.h"

namespace dw = qardoa::dw;
using qardoa::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 8) return 0;
  const std::uint32_t tag = qardoa::devcore::get_le32(Data);
  const auto data = dw::DecodeXapiReply(Data, Size, tag, dw::kTableService);
  if (!data) return 0;
  Check(data->size() + dw::kXapiHead <= Size, "reply data within the packet");
  if (const auto layout = dw::ListReplyLayout(*data)) {
    Check(layout->size() == NETNODE_LIST_REPLY_SIZE, "list layout size");
    const std::uint32_t n = qardoa::devcore::get_le32(layout->data() + 8);
    Check(n <= NETNODE_LIST_MAX_ITEMS, "at most eight items");
    Check(qardoa::devcore::get_le32(layout->data()) == 12 + NETNODE_LIST_ITEM_SIZE * n, "length matches items");
  }
  return 0;
}

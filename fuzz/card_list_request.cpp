// The card lists a workstation sends to ask for addresses and phones: the binary form (a
// length it claims, a head of eight bytes, then little-endian card ids) and the XML form
// (<CustID> elements). The first byte picks the form; for the binary one the next two bytes
// are the claimed length. Invariants: every call ends; a binary answer names only cards of
// the cache, at most one per whole id inside both the claimed and the real length.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/objcache/obj_cache.h"

using qardoa::fuzz::Check;
namespace krn = qardoa::krn;

namespace {

krn::TkrnCustsCh& Cards() {
  static krn::TkrnCustsCh* cards = [] {
    static auto objects = std::make_unique<krn::TkrnObjCh>(64, krn::TObjCacheParts{});
    krn::kc.store(objects.get());
    krn::InitKrnCustsCache(16, 1);
    krn::InitKrnPhonesCache(16);
    for (std::int32_t id = 1; id <= 4; ++id) {
      krn::TKrnCustRec card;
      card.ID_CUST = id;
      card.CustNum = 100 + id;
      card.SetCustName("Карточка " + std::to_string(id));
      krn::kcusts.load()->AddCust(card, "fuzz");
      krn::TKrnPhoneRec phone{};
      phone.ID_PHONE = id;
      phone.ID_OWNER = id;
      phone.OWNER_TYPE = 1;
      phone.PHONE_TYPE = 1;
      phone.SetPhone("+7 900 000 00 0" + std::to_string(id));
      krn::krnPhonesCache.load()->AddPhone(phone);
    }
    return krn::kcusts.load();
  }();
  return *cards;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  Cards();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 3) return 0;
  krn::TkrnCustsCh& cards = Cards();
  if ((Data[0] & 1) == 0) {
    const std::int32_t len = static_cast<std::int32_t>(Data[1] | (Data[2] << 8)) - 0x100;
    const std::span<const std::uint8_t> list(Data + 3, Size - 3);
    krn::TKrnMemoryStream ms;
    const std::int32_t written = cards.GetCustsByListCard(list, len, &ms);
    const std::size_t inside = std::min<std::size_t>(std::max(len, 0), list.size());
    const std::size_t whole = inside >= 12 ? (inside - 8) / 4 : 0;
    Check(written >= 0 && static_cast<std::size_t>(written) <= whole, "more cards than whole ids in the list");
    Check(ms.Bytes.size() >= 12, "the answer lost its head");
  } else {
    std::string res;
    cards.GetCustsByListCard(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1), res, (Data[0] & 2) != 0);
  }
  return 0;
}

// What the kernel's channel threads take from devices before decoding: a channel priority
// word and its descriptor bytes, the elements of a GSM packet copied raw into the packet
// record, and records loaded whole from a peer's bytes.
// Invariants: converted words have a zero top byte (unless kept as they were), decoded
// kinds are 4..13, a raw element never spills into the next field, and used-byte views
// stay inside their records.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/types/channel_packets.h"
#include "kernel/types/corra_messages.h"
#include "kernel/types/message_predicates.h"

namespace krn = qardoa::krn;
using qardoa::fuzz::Check;

namespace {

template <class T>
bool Inside(std::span<const std::uint8_t> View, const T& Record) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&Record);
  return View.empty() || (View.data() >= begin && View.data() + View.size() <= begin + sizeof(T));
}

void PriorityWord(std::span<const std::uint8_t> Bytes) {
  if (Bytes.size() < 4) return;
  std::uint32_t word = 0;
  std::memcpy(&word, Bytes.data(), 4);
  const std::uint32_t kept = krn::ConvertIntfPriority2Prev(word, true);
  Check((word >> 24) < 32 ? kept == word : (kept >> 24) == 0, "kept word changed its layout");
  Check((krn::ConvertIntfPriority2Prev(word, false) >> 24) == 0, "converted word has a top byte");

  std::int32_t first = -1;
  for (std::size_t i = 0; i < Bytes.size() && i < 8; ++i) {
    std::int32_t kind = -1;
    std::string text;
    bool flag = false;
    const std::int32_t result = krn::KrnDecodeChannelDescriptor(
        Bytes[i], Bytes[(i + 1) % Bytes.size()], static_cast<std::int32_t>(i), first, kind, text,
        flag);
    Check(result >= 0 && result <= 2, "descriptor result out of range");
    Check(kind == -1 || (kind >= 4 && kind <= 13), "descriptor kind out of range");
  }
}

void GsmElements(std::span<const std::uint8_t> Bytes) {
  auto packet = std::make_unique<krn::TGSMPacketHandler>();
  std::memset(static_cast<void*>(packet.get()), 0xA5, sizeof *packet);
  // Each element: a length byte and that many bytes, as far as the input goes.
  std::size_t at = 0;
  for (int field = 0; field < 4 && at < Bytes.size(); ++field) {
    const std::size_t want = Bytes[at++];
    const std::size_t count = std::min(want, Bytes.size() - at);
    const std::uint8_t* src = Bytes.data() + at;
    const auto n = static_cast<std::int32_t>(count);
    switch (field) {
      case 0: packet->SetGsmSCBytes(src, n); break;
      case 1: packet->SetGsmSourceNBytes(src, n); break;
      case 2: packet->SetGsmDTBytes(src, n); break;
      default: packet->SetGsmDataBytes(src, n); break;
    }
    at += count;
  }
  Check(packet->fGsmSC.Bytes[0] <= 25 || packet->fGsmSC.Bytes[0] == 0xA5, "service centre");
  Check(packet->data[0] == 0xA5, "a text element reached the packet bytes");
  packet->GetGsmData();
  packet->GetGsmSourceN();
  Check(Inside(packet->DataBytes(), *packet) && Inside(packet->LaBytes(), *packet), "views");
}

template <class T>
void LoadWhole(std::span<const std::uint8_t> Bytes) {
  if (Bytes.size() < sizeof(T)) return;
  auto record = std::make_unique<T>(krn::LoadRecord<T>(Bytes.first<sizeof(T)>()));
  Check(Inside(record->Data(), *record), "used bytes outside the record");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qardoa::fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::span<const std::uint8_t> bytes(Data, Size);
  PriorityWord(bytes);
  GsmElements(bytes);
  LoadWhole<krn::TCorraNetMessage2s>(bytes);
  LoadWhole<krn::TcrrQueryHandlerRec>(bytes);
  return 0;
}

#include "framework/corra/corra_assbuffer.h"

#include <utility>

#include "framework/base/format.h"

namespace qardoa {

TCorraAssbuffer::TCorraAssbuffer(TCorraAssbufferLog ALogFunc) : fLogFunc(std::move(ALogFunc)) {}

TCorraAssbuffer::~TCorraAssbuffer() { Clear(); }

void TCorraAssbuffer::Report(const std::string& Text) {
  try {
    if (fLogFunc) fLogFunc(Text, llDebug);
  } catch (...) {  // a report line is not worth losing the buffer's work
  }
}

void TCorraAssbuffer::Put(const TCorraMsg& AMsg) {
  std::lock_guard lock(fSync);
  const std::span<const std::uint8_t> rest = AMsg.Remaining();
  const auto bytes = static_cast<std::uint32_t>(rest.size());
  auto found = fStorage.find(AMsg.Code());
  if (found == fStorage.end()) {
    TCorraMsg assembled;
    assembled.New(AMsg.Code(), bytes, true);
    assembled.PutData(rest.data(), bytes);
    const std::int32_t id = assembled.Id();
    fStorage.emplace(AMsg.Code(), std::move(assembled));
    Report(Format("new 0x%.4x#%.8x +corramsg$%x/%u", AMsg.Code(), id, AMsg.Id(), bytes));
    return;
  }
  TCorraMsg& assembled = found->second;
  assembled.PutData(rest.data(), bytes);
  Report(Format("put 0x%.4x#%.8x +corramsg$%x/%u<%u", AMsg.Code(), assembled.Id(), AMsg.Id(),
                bytes, assembled.Capacity()));
}

bool TCorraAssbuffer::Get(std::uint16_t ACode, TCorraMsg& AMsg) {
  std::lock_guard lock(fSync);
  AMsg = TCorraMsg();
  auto found = fStorage.find(ACode);
  if (found == fStorage.end()) return false;
  AMsg = std::move(found->second);
  fStorage.erase(found);
  AMsg.Reload();
  Report(Format("get 0x%.4x#%.8x =%s", ACode, AMsg.Id(), AMsg.ToString()));
  return true;
}

void TCorraAssbuffer::Clear() {
  std::lock_guard lock(fSync);
  const auto count = static_cast<std::int32_t>(fStorage.size());
  fStorage.clear();
  Report(Format("clear (%d)", count));
}

std::size_t TCorraAssbuffer::Count() {
  std::lock_guard lock(fSync);
  return fStorage.size();
}

}  // namespace qardoa

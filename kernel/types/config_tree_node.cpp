#include "kernel/types/config_tree_node.h"

#include <algorithm>
#include <cstring>

#include "framework/text/conversions.h"

namespace qardoa::krn {

std::string TKrnBSSCryptoParams::GetCryptoKey() const {
  const std::size_t length = std::min<std::size_t>(fCryptoKey.Length(), fCryptoKey.Bytes.size() - 1);
  return std::string(reinterpret_cast<const char*>(fCryptoKey.Bytes.data() + 1), length);
}

std::string TKrnObjInfo2::GetIPaddressStr() const {
  if (IPaddress == 0) return {};
  return IPv4ToStr(IPaddress);
}

namespace {
constexpr std::size_t kCrParamsPointerAt = 3;
}  // namespace

TKrnBSSCryptoParams* TKrnObjInfo2::GetCrParams() const noexcept {
  TKrnBSSCryptoParams* block = nullptr;
  std::memcpy(&block, LayoutB.CrParams.data() + kCrParamsPointerAt, sizeof block);
  return block;
}

void TKrnObjInfo2::SetCrParams(TKrnBSSCryptoParams* Block) noexcept {
  std::memcpy(LayoutB.CrParams.data() + kCrParamsPointerAt, &Block, sizeof Block);
}

std::string TKrnGPSSetting::GetTusApnEx(bool ClearIfAt) const {
  std::string apn = Gettusapn();
  if (apn.empty()) return apn;
  if (apn.front() == '@') return ClearIfAt ? std::string() : apn;
  if (apn.front() == '^') apn.erase(0, 1);
  return apn;
}

void HKrnConfigTreeNodeRec2::Invalidate(TKrnConfigTreeNodeRec2& Node) noexcept {
  std::memset(static_cast<void*>(&Node), 0, sizeof(Node));
}

}  // namespace qardoa::krn

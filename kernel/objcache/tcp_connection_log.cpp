#include "kernel/objcache/tcp_connection_log.h"

#include <algorithm>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

bool ConSocketLess(const TTCPConListRec* A, const TTCPConListRec* B) noexcept {
  if (A->socket() != B->socket()) return A->socket() < B->socket();
  return A->ObjId < B->ObjId;
}

bool ConObjLess(const TTCPConListRec* A, const TTCPConListRec* B) noexcept {
  if (A->ObjId != B->ObjId) return A->ObjId < B->ObjId;
  return A->socket() < B->socket();
}

std::string ConAddr(std::uint32_t IP, std::int32_t Port) {
  return Sock2Str(IP, static_cast<std::uint16_t>(Port), false, false);
}

constexpr std::int32_t kDevConInfoFirstRows = 32768;
constexpr std::int32_t kDevConInfoGrowRows = 8192;

}  // namespace

TTcpConList::TTcpConList() {
  fPages.push_back(std::make_unique<TPage>());
  fFree.reserve(kConListMaxEntries);
  fBySocket.reserve(kConListMaxEntries);
  fByObj.reserve(kConListMaxEntries);
}

TTcpConList::~TTcpConList() = default;

std::int32_t TTcpConList::ConListFindBySocket(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) const {
  const std::int64_t key = TTCPConListRec::ConSocket(IP, Port);
  if (key == 0) return -1;
  const auto it = std::lower_bound(fBySocket.begin(), fBySocket.end(), key,
                                   [](const TTCPConListRec* R, std::int64_t K) { return R->socket() < K; });
  for (auto at = it; at != fBySocket.end() && (*at)->socket() == key; ++at) {
    if (ObjId <= 0 || (*at)->ObjId == ObjId) return static_cast<std::int32_t>(at - fBySocket.begin());
    if ((*at)->ObjId > ObjId) break;
  }
  return -1;
}

std::int32_t TTcpConList::ConListFindByObj(std::int32_t ObjId, std::uint32_t IP, std::int32_t Port) const {
  if (ObjId <= 0) return -1;
  const std::int64_t key = TTCPConListRec::ConSocket(IP, Port);
  const auto it = std::lower_bound(fByObj.begin(), fByObj.end(), ObjId,
                                   [](const TTCPConListRec* R, std::int32_t Id) { return R->ObjId < Id; });
  for (auto at = it; at != fByObj.end() && (*at)->ObjId == ObjId; ++at) {
    if (key == 0 || (*at)->socket() == key) return static_cast<std::int32_t>(at - fByObj.begin());
    if ((*at)->socket() > key) break;
  }
  return -1;
}

TTCPConListRec* TTcpConList::GetNextConListPtr() {
  if (!fFree.empty()) {
    TTCPConListRec* entry = fFree.back();
    fFree.pop_back();
    return entry;
  }
  if (fPageUsed < kConListPageEntries) return &(*fPages.back())[static_cast<std::size_t>(fPageUsed++)];
  if (static_cast<std::int32_t>(fPages.size()) < kConListMaxPages) {
    fPages.push_back(std::make_unique<TPage>());
    fPageUsed = 1;
    return &(*fPages.back())[0];
  }
  KrnLogError("GetNextConListPtr", "Переполнение журнала TCP соединений.Очищаем...");
  fBySocket.clear();
  fByObj.clear();
  fFree.clear();
  fPages.resize(1);
  *fPages[0] = TPage{};
  fPageUsed = 1;
  return &(*fPages[0])[0];
}

bool TTcpConList::iFreeConInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) {
  const std::int32_t s = ConListFindBySocket(IP, Port, ObjId);
  const std::int32_t o = ConListFindByObj(ObjId, IP, Port);
  if (s < 0 && o < 0) return false;
  TTCPConListRec* entry = s >= 0 ? fBySocket[static_cast<std::size_t>(s)] : fByObj[static_cast<std::size_t>(o)];
  if (static_cast<std::int32_t>(fFree.size()) < kConListMaxEntries) fFree.push_back(entry);
  if (s >= 0) fBySocket.erase(fBySocket.begin() + s);
  if (o >= 0) fByObj.erase(fByObj.begin() + o);
  return true;
}

bool TTcpConList::iUpdateConList(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId, bool RemoveOld) {
  const std::int32_t s = ConListFindBySocket(IP, Port, ObjId);
  const std::int32_t o = ConListFindByObj(ObjId, IP, Port);
  if (s >= 0 && o >= 0) return true;
  if (s >= 0 || o >= 0) {
    KrnLogError("iUpdateConList", Format("{%s,%d}idxs=%d,idxo=%d,ConListCount=%d", ConAddr(IP, Port), ObjId, s, o,
                                         static_cast<std::int32_t>(fBySocket.size())));
    return false;
  }
  if (RemoveOld) {
    // An object keeps one connection.
    for (std::int32_t old = ConListFindByObj(ObjId, 0, 0); old >= 0; old = ConListFindByObj(ObjId, 0, 0)) {
      const TTCPConListRec* entry = fByObj[static_cast<std::size_t>(old)];
      if (!iFreeConInfo(entry->IP, entry->Port, ObjId)) break;
    }
  }
  TTCPConListRec* entry = GetNextConListPtr();
  *entry = TTCPConListRec{ObjId, 0, IP, Port};
  fBySocket.insert(std::upper_bound(fBySocket.begin(), fBySocket.end(), entry, ConSocketLess), entry);
  fByObj.insert(std::upper_bound(fByObj.begin(), fByObj.end(), entry, ConObjLess), entry);
  return true;
}

bool TTcpConList::_ConList_UpdateInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) {
  if (IP == 0 || Port == 0 || ObjId <= 0) return false;
  try {
    const SyncWriteGuard guard(fLock);
    return iUpdateConList(IP, Port, ObjId, true);
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.ConList_UpdateInfo(\"%s\" ObjId=%d)", ConAddr(IP, Port), ObjId), e.what());
    return false;
  }
}

bool TTcpConList::_ConList_FreeConInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) {
  if (IP == 0 || Port == 0 || ObjId <= 0) return false;
  try {
    const SyncWriteGuard guard(fLock);
    return iFreeConInfo(IP, Port, ObjId);
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.ConList_FreeConInfo(\"%s\")", ConAddr(IP, Port)), e.what());
    return false;
  }
}

std::int32_t TTcpConList::_ConList_GetLastId(std::uint32_t IP, std::int32_t Port) {
  try {
    const SyncReadGuard guard(fLock);
    const std::int32_t s = ConListFindBySocket(IP, Port, 0);
    return s < 0 ? -1 : fBySocket[static_cast<std::size_t>(s)]->ObjId;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.ConList_GetLastId(\"%s\")", ConAddr(IP, Port)), e.what());
    return -1;
  }
}

void TTcpConList::_ConList_Save2File(std::string_view FileName) {
  try {
    const SyncReadGuard guard(fLock);
    WriteToNamedLog(FileName, Format("Record count = %d", static_cast<std::int32_t>(fBySocket.size())), false, 0);
    for (std::size_t i = 0; i < fBySocket.size(); ++i) {
      const TTCPConListRec* entry = fBySocket[i];
      WriteToNamedLog(FileName,
                      Format("%.2d %s ObjId=%d", static_cast<std::int32_t>(i), ConAddr(entry->IP, entry->Port),
                             entry->ObjId),
                      false, 0);
    }
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.ConList_Save2File(\"%s\")", std::string(FileName)), e.what());
  }
}

std::int32_t TTcpConList::ConList_Size() {
  const SyncReadGuard guard(fLock);
  return (static_cast<std::int32_t>(fPages.size()) - 1) * 32768 + 0x108000;
}

std::int32_t TTcpConList::Count() {
  const SyncReadGuard guard(fLock);
  return static_cast<std::int32_t>(fBySocket.size());
}

std::int32_t TTcpConList::FreeCount() {
  const SyncReadGuard guard(fLock);
  return static_cast<std::int32_t>(fFree.size());
}

bool TDevConInfoTab::AddTempDevConInfo(const TDevConInfoRec& Rec) {
  if (fRows.empty()) fRows.resize(kDevConInfoFirstRows, TDevConInfoRec{});
  if (Capacity() - fCount < 2) fRows.resize(fRows.size() + kDevConInfoGrowRows, TDevConInfoRec{});
  const auto end = fRows.begin() + fCount;
  const auto it = std::lower_bound(fRows.begin(), end, Rec.ID,
                                   [](const TDevConInfoRec& R, std::int32_t Id) { return R.ID < Id; });
  if (it != end && it->ID == Rec.ID) {
    *it = Rec;
    return true;
  }
  std::move_backward(it, end, end + 1);
  *it = Rec;
  ++fCount;
  return true;
}

const TDevConInfoRec* TDevConInfoTab::GetTempDevConInfo(std::int32_t ID) const {
  const auto end = fRows.begin() + fCount;
  const auto it = std::lower_bound(fRows.begin(), end, ID,
                                   [](const TDevConInfoRec& R, std::int32_t Id) { return R.ID < Id; });
  return it != end && it->ID == ID ? &*it : nullptr;
}

void TDevConInfoTab::ClearTempDevConInfoTab() {
  std::vector<TDevConInfoRec>().swap(fRows);
  fCount = 0;
}

}  // namespace qardoa::krn

// Which object last spoke over which remote IPv4 address and port, so that a later packet
// on the same connection is attributed to its object. Entries live in pages with a free
// list; two sorted indices find them by connection and by object. The log is bounded and
// an overflow clears it instead of growing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/sync.h"

namespace qardoa::krn {

struct TTCPConListRec {
  std::int32_t ObjId = 0;
  std::int32_t Mode = 0;
  std::uint32_t IP = 0;
  std::int32_t Port = 0;

  // The connection key: IP in the low 32 bits, Port in the high ones; 0 is no key.
  std::int64_t socket() const noexcept { return ConSocket(IP, Port); }
  static std::int64_t ConSocket(std::uint32_t IP, std::int32_t Port) noexcept {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Port)) << 32) | IP);
  }
};

inline constexpr std::int32_t kConListPageEntries = 2048;
inline constexpr std::int32_t kConListMaxPages = 32;
inline constexpr std::int32_t kConListMaxEntries = 65536;

class TTcpConList {
 public:
  TTcpConList();
  ~TTcpConList();
  TTcpConList(const TTcpConList&) = delete;
  TTcpConList& operator=(const TTcpConList&) = delete;

  bool _ConList_UpdateInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId);
  bool _ConList_UpdateInfo(std::int32_t IP, std::int32_t Port, std::int32_t ObjId) {
    return _ConList_UpdateInfo(static_cast<std::uint32_t>(IP), Port, ObjId);
  }
  std::int32_t _ConList_GetLastId(std::uint32_t IP, std::int32_t Port);
  std::int32_t _ConList_GetLastId(std::int32_t IP, std::int32_t Port) {
    return _ConList_GetLastId(static_cast<std::uint32_t>(IP), Port);
  }
  bool _ConList_FreeConInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId);
  bool _ConList_FreeConInfo(std::int32_t IP, std::int32_t Port, std::int32_t ObjId) {
    return _ConList_FreeConInfo(static_cast<std::uint32_t>(IP), Port, ObjId);
  }
  void _ConList_Save2File(std::string_view FileName);
  std::int32_t ConList_Size();
  // Entries in the indices.
  std::int32_t Count();
  // Entries on the free list.
  std::int32_t FreeCount();

 private:
  using TPage = std::array<TTCPConListRec, kConListPageEntries>;

  TTCPConListRec* GetNextConListPtr();
  bool iUpdateConList(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId, bool RemoveOld);
  bool iFreeConInfo(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId);
  std::int32_t ConListFindBySocket(std::uint32_t IP, std::int32_t Port, std::int32_t ObjId) const;
  std::int32_t ConListFindByObj(std::int32_t ObjId, std::uint32_t IP, std::int32_t Port) const;

  TSyncMREW fLock{"ConListMREWS"};
  std::vector<std::unique_ptr<TPage>> fPages;
  std::int32_t fPageUsed = 0;
  std::vector<TTCPConListRec*> fFree;
  std::vector<TTCPConListRec*> fBySocket;
  std::vector<TTCPConListRec*> fByObj;
};

#pragma pack(push, 1)
// The channel state of a device saved at the last run.
struct TDevConInfoRec {
  std::int32_t ID;
  std::int32_t ComDevId;
  std::int32_t CurChnState;
  double CurChnState_Changed;
  double LastDevActivity;
};
#pragma pack(pop)
static_assert(sizeof(TDevConInfoRec) == 28);

// Rows sorted by ID; filled at start from the database, read by the channel-list rebuild
// under the object-index lock, emptied once the channel states are restored.
class TDevConInfoTab {
 public:
  bool AddTempDevConInfo(const TDevConInfoRec& Rec);
  const TDevConInfoRec* GetTempDevConInfo(std::int32_t ID) const;
  void ClearTempDevConInfoTab();
  std::int32_t Count() const noexcept { return fCount; }
  std::int32_t Capacity() const noexcept { return static_cast<std::int32_t>(fRows.size()); }

 private:
  std::vector<TDevConInfoRec> fRows;
  std::int32_t fCount = 0;
};

}  // namespace qardoa::krn

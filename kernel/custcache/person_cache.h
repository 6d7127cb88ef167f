// The key-holder cache TkrnPersonsCache: the key holders (with up to five keys each) in one
// table ordered by id, under a re-entrant lock, with the change counter TableVersion that
// workstations receive with a dump. One instance per process, `kpersons`.
//
// A record pointer (Get_PersonById, Get_PersonByIdSafe, Get_PersonByPin) is valid only
// until the next change that moves records (growth, an ordered insert, a sweep, a sort,
// ClearAll); code running beside writers reads through ProcessPerson or the name texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/globals/compressed_frame.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/person_records.h"

namespace qardoa::krn {

inline constexpr std::int32_t kPersonsGrowStep = 16384;
// The largest record count the table type addresses, as the memory report states it.
inline constexpr std::int32_t kPersonsAddressable = 262144;

class TkrnPersonsCache {
 public:
  explicit TkrnPersonsCache(std::int32_t InitialCapacity);
  ~TkrnPersonsCache();
  TkrnPersonsCache(const TkrnPersonsCache&) = delete;
  TkrnPersonsCache& operator=(const TkrnPersonsCache&) = delete;

  // Replaces the holder of the id, else stores it in id order (appended when its id is
  // above the last one).
  bool AddPerson(const TKrnPersonInfo& Person);
  // As AddPerson; without SearchPerson an id above the last one is appended unsearched.
  bool AddPerson2(const TKrnPersonInfo& Person, bool SearchPerson);
  // Ordered insert or replace.
  bool AddPerson3(const TKrnPersonInfo& Person);
  // Marks the holder for the next sweep, and sweeps at once with sweepon.
  bool DelPerson(std::int32_t PersonId, bool sweepon);
  void Sweep();
  void SweepALL();
  void SortById();
  bool ClearAll();
  // A key of the same id is replaced; a sixth key is refused.
  bool AddKeyToPerson(std::int32_t PersonId, const TKrnPersonKey& key);
  bool DelKeyFromPerson(std::int32_t PersonId, std::int32_t Id_Key);
  // Calls proc with the holder of idPerson, or with every holder for 0 or less, holding
  // the lock throughout.
  void ProcessPerson(const std::function<void(TKrnPersonInfo*)>& proc, std::int32_t idPerson);

  TKrnPersonInfo* Get_PersonByPin(std::int64_t pin, std::int32_t& Key_idx);
  // Without the lock: for callers that hold it, and for the start-up load.
  TKrnPersonInfo* Get_PersonById(std::int64_t id);
  TKrnPersonInfo* Get_PersonByIdSafe(std::int64_t id);
  Tabc Get_PersonsIds();
  Tabc Get_PersonsIdsJobID(std::int32_t JobID);
  // "Surname Name Patronymic", "Surname N. P.", the first 64 letters of the surname.
  std::string Get_PersonFIO(std::int64_t id);
  std::string Get_PersonFIO_Thrsafe(std::int64_t id);
  std::string Get_PersonFIO_Short(std::int64_t id);
  std::string Get_PersonFIO_Short_Thrsafe(std::int64_t id);
  std::string Get_PersonFamily_Trim(std::int64_t id);

  // Every record as stored, 792 bytes each; false (stream emptied) for an empty table.
  bool SaveAllPersons2MS(TKrnMemoryStream& ms);
  // Copies every record into the kernel's big buffer (the caller holds its write lock),
  // growing it when too small; pbuf follows the buffer.
  bool SaveAllPersons2Buf(std::uint8_t*& pbuf, std::int32_t& DataSize);
  std::string GetMemInfo(std::int64_t& TotalInUse);
  std::int32_t TableVersion() const noexcept { return fTableVersion.load(); }

  std::int32_t Count();
  std::int32_t Capacity();

 private:
  // The caller holds fCs. Position of the id, -1 when none.
  std::int32_t FindIdx(std::int64_t id) const noexcept;
  void GrowTo(std::int32_t Needed);
  // Replaces the holder of the id or stores it in id order; the caller holds fCs.
  void StoreOrdered(const TKrnPersonInfo& Person);
  void SweepMarked(bool WriteLog);

  std::recursive_mutex fCs;
  std::vector<TKrnPersonInfo> fTable;
  std::int32_t fCount = 0;
  std::atomic<std::int32_t> fTableVersion{0};
};

// The one instance; null before InitKrnPersonsCache and after DisposeKrnPersonsCache.
extern std::atomic<TkrnPersonsCache*> kpersons;

void InitKrnPersonsCache(std::int32_t InitialCapacity);
void DisposeKrnPersonsCache();

}  // namespace qardoa::krn

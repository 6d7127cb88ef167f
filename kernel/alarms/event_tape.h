// The event tape: the most recent events of the kernel in memory (up to 524,288), so that
// history questions of the workstations are answered without the database. Records live
// in pages of 8,192 and are reached through three sorted pointer indexes: by id, by device
// then id, by card then id. A full tape is cleared and filled again from the next event.
//
// Every answer is a copy: selections are vectors of records, taken under the read side of
// "fEvMREWS", so a clearing of the tape never changes what a caller already holds.
//
// The module also keeps the kernel's local block of event ids (GetLocalNextEventId).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/alarms/table_lock.h"
#include "kernel/types/message_predicates.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

// The msg_id of events the kernel writes itself, without a device message.
inline constexpr std::int32_t InternalEventMsgId = 0x0BADDEAD;

#pragma pack(push, 1)

struct TEventRec {
  std::uint32_t id;
  TDateTime date_time;
  std::int32_t ev_class;
  std::int32_t code;
  std::int32_t obj_id;  // device; 0 or below when none
  std::int32_t user_id;
  std::int32_t msg_id;  // InternalEventMsgId for the kernel's own events
  std::int32_t cardid;  // customer card; 0 or below when none
  std::int32_t XO_id;   // key holder
  TShortStr<64> fADD_INFO;
};
static_assert(sizeof(TEventRec) == 105);
static_assert(offsetof(TEventRec, date_time) == 4);
static_assert(offsetof(TEventRec, XO_id) == 36);
static_assert(offsetof(TEventRec, fADD_INFO) == 40);

#pragma pack(pop)

std::string GetEventRecAddInfo(const TEventRec& ER);
// Cuts the text to the 64 bytes of the field.
void SetEventRecAddInfo(TEventRec& ER, std::string_view Text);

using TEventSelection = std::vector<TEventRec>;

// A becomes A followed by B, sorted by id; true when A is not empty.
bool MergeEventLists(TEventSelection& A, const TEventSelection& B);
bool FindEventRecById(std::uint32_t Id, const TEventSelection& List);

class TkrnLocalEventsTable;

// The write side of the tape's lock for a run of adds (the history loaders).
class TEventTapeWriteBatch {
 public:
  explicit TEventTapeWriteBatch(TkrnLocalEventsTable& Tape);
  TEventTapeWriteBatch(const TEventTapeWriteBatch&) = delete;
  TEventTapeWriteBatch& operator=(const TEventTapeWriteBatch&) = delete;

 private:
  friend class TkrnLocalEventsTable;
  TkrnLocalEventsTable& fTape;
  TTableWriteGuard fGuard;
};

class TkrnLocalEventsTable {
 public:
  enum class TIdxType { idxNone, idxObj, idxCust };

  static constexpr std::int32_t kRecsPerPage = 8192;
  static constexpr std::int32_t kPoolPages = 64;
  static constexpr std::int32_t kEventsCapacity = 0x80000;
  // Adds while this many events are held clear the tape first.
  static constexpr std::int32_t kClearAt = kEventsCapacity - 16;

  TkrnLocalEventsTable();
  ~TkrnLocalEventsTable();
  TkrnLocalEventsTable(const TkrnLocalEventsTable&) = delete;
  TkrnLocalEventsTable& operator=(const TkrnLocalEventsTable&) = delete;

  std::int32_t EventsTapeCapacity() const noexcept { return fEventsCapacity; }
  std::int32_t EventsTapeCount();
  // Set when the tape was cleared; nothing resets it but the setter.
  bool EventsCacheIsInvalidated();
  void SetEventsCacheIsInvalidated(bool Value);

  // 0 failed, 1 added, 2 the id is held already (Stored then gets the held record).
  std::int32_t AddEvent(const TEventRec& ER, TEventRec* Stored = nullptr);
  // AddEvent inside a batch that holds the write side.
  std::int32_t events_AddEvent(const TEventTapeWriteBatch& Batch, const TEventRec& ER,
                               TEventRec* Stored = nullptr);
  // Stores the first 64 characters of Text as the event's ADD_INFO; always false.
  bool updateEvents(std::uint32_t EventId, std::string_view Text);

  std::optional<TEventRec> GetEventById(std::uint32_t EventId);
  std::optional<TEventRec> GetLastEventByCustId(std::int32_t CustId);
  std::int32_t GetCacheCustEventCount(std::int32_t CustId);

  // The live feed of a client: with cntEvent < 1 every event after PrevEventId (0: from the
  // oldest), else the newest cntEvent events; only those the user may see, oldest first.
  // lastEventId rises to every id examined.
  std::int32_t GetLatestEvents(std::uint32_t PrevEventId, TEventSelection& EventSet,
                               std::int32_t idUser, std::int32_t progType, std::int32_t cntEvent,
                               std::uint32_t& lastEventId);
  // The newest EventsNumber events (all when < 1) of a card (typeQuery 0, 1) or a device
  // (2, 3), oldest first; typeQuery 1 and 3 keep StartDT..EndDT only.
  std::int32_t GetLatestEventNumber(std::int32_t id, std::int32_t EventsNumber,
                                    TEventSelection& EventSet, std::int32_t typeQuery,
                                    std::int32_t filter, TDateTime StartDT, TDateTime EndDT,
                                    std::int32_t shortHistory,
                                    std::span<const TKrnCodeValue> arrTecCodeShortHistory,
                                    std::int32_t ReqApp);
  // The oldest EventsNumber events of a key holder with codes 0..50.
  std::int32_t GetLatestEventNumberByXOId(std::int32_t XOId, std::int32_t EventsNumber,
                                          TEventSelection& EventSet, std::int32_t filter);
  std::int32_t GetEventRangeByIds(std::uint32_t FirstId, std::uint32_t LastId,
                                  TEventSelection& EventSet);
  // A history page: inverse walks forward, else backward; idxCust and idxObj walk each id
  // of idfilter, idxNone the whole tape (only without idfilter). codesorted is ascending.
  TEventSelection GetEvents(bool inverse, TDateTime dt1, TDateTime dt2, TIdxType idxtype,
                            const std::vector<std::int32_t>* idfilter,
                            const std::vector<std::int32_t>* codesorted, std::uint32_t startid,
                            std::int32_t page, std::int32_t limit);
  // Whether the card has stayed armed for at least Duration hours by its events.
  bool IsArmedNotLessThan(std::int32_t CustId, std::int32_t Duration);

  // Dumps the three indexes into the log "EventCache<yyyymmddhhnnss>.log"; takes no lock,
  // so call it only where no add can run.
  void SaveDebugInfoToFile(const std::string& InfoStr);
  std::string GetMemInfo(std::int64_t& TotalInUse);
  // The count, and the newest id (0 for an empty tape).
  std::int32_t GetLocEventsTapeParams(std::uint32_t& MaxEventId_);

  // Diagnostics of the pages: allocated pages and the current page.
  std::int32_t PagesAllocated();
  std::int32_t CurrentPage();

 private:
  friend class TEventTapeWriteBatch;

  struct TERPRec {
    std::int32_t NextPoolIdx = 0;  // records handed out from this page
    std::unique_ptr<TEventRec[]> ERPool;
  };
  using PEventTape = std::unique_ptr<TEventRec*[]>;

  std::int32_t iAddEvent(const TEventRec& ER, TEventRec* Stored);
  TEventRec* GetNextEventPtr(bool DoCheck);
  bool ReturnLastBlock(const TEventRec* pER);
  void InvalidateEventsCache();
  void FreeEventRecPools();
  void LogFailedInsert(std::string_view Place, const TEventRec& ER);

  // Positions [First, Last) of a card's or device's entries in their index.
  void CustRange(std::int32_t CustId, std::int32_t& First, std::int32_t& Last) const;
  void ObjRange(std::int32_t ObjId, std::int32_t& First, std::int32_t& Last) const;
  // The first position of the main index with an id above Id (fEventsCount when none).
  std::int32_t FirstAbove(std::uint32_t Id) const;
  bool PassesRights(const TEventRec& ER, std::int32_t idUser, std::int32_t progType) const;

  std::array<TERPRec, kPoolPages + 1> ERP;
  std::int32_t ERPidx = 0;
  std::int32_t ERPCnt = 0;
  std::int32_t fEventsCount = 0;
  const std::int32_t fEventsCapacity = kEventsCapacity;
  bool fCashIsInvalidated = false;
  PEventTape fEvents;
  PEventTape fEventsObjIdx;
  PEventTape fEventsCustIdx;
  TTableLock fEvMREWS{"fEvMREWS"};
};

// The kernel's one tape; null before InitLocalEventsTable and after FreeLocalEventsTable.
TkrnLocalEventsTable* LocalEventsTable() noexcept;
// Replaces the tape by a new, empty one and zeroes the local id block; true when it exists.
bool InitLocalEventsTable();
void FreeLocalEventsTable();

// The next id of the local block (jumping 16 ids at the reserved generator value), or 0
// when no block is set, in which case the caller takes one from the database generator.
std::uint32_t GetLocalNextEventId();
// Set by the events-generator routines: the next id and the reserved generator value.
void SetLocalEventIdBlock(std::uint32_t Next, std::uint32_t Reserved);
// Runs Change on the block's next id and reserved value under the block's lock, so that no
// id is handed out while a reservation or release is under way.
void ChangeLocalEventIdBlock(
    const std::function<void(std::uint32_t& Next, std::uint32_t& Reserved)>& Change);
// Set while a reserved block is in force, and while the defragmentation reserves one (id
// requests wait meanwhile).
extern std::atomic<bool> EventIdPoolActive;
extern std::atomic<bool> EventIdPoolReserving;

}  // namespace qardoa::krn

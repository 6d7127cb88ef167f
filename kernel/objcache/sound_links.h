// The event sounds that operators chose per client program, and the sound events waiting
// to be fetched by each operator's program. An event of a card becomes one waiting entry
// per operator and program with a sound for it; only the newest waits per pair, and a
// poll more than 30 seconds after the event drops it unplayed.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/tree_records.h"

namespace qardoa::krn {

inline constexpr std::int32_t kSoundLinksFirstCapacity = 2048;
inline constexpr std::int32_t kSoundLinksStep = 256;
// The waiting list's first room; a full list grows by as much.
inline constexpr std::int32_t kSndEventsFirstCapacity = 2048;

class TObjSoundLinks {
 public:
  TObjSoundLinks();

  // An equal triple is overwritten; the version rises either way.
  bool LinksSound_AddLinkInfo(const TLinksSoundsByProfileTableRec& LTR);
  // Removes every link of the profile and program.
  bool LinksSound_DeleteLinkInfo(std::int32_t ID_PROFILE, std::int32_t ID_PROG);
  void LinksSound_ClearTable();
  // Copies of the links in table order.
  std::vector<TLinksSoundsByProfileTableRec> LinksSound_All();
  // One waiting entry per operator and program with a sound for the event.
  bool GetLinksSound_GetAllProfileByEvent(std::int32_t ID_EVENT, std::int32_t ID_CUST);

  std::int32_t SpisokSndEvent_CountRec() const noexcept { return fObjSpisokSndEventCount.load(); }
  // Takes the waiting entry of the operator's program: (event code, card) in lst when it
  // is less than 30 seconds old. The entry goes either way.
  std::int32_t SpisokSndEvent_GetInfoRec(std::int32_t OPID, std::int32_t PROGID, T2IA& lst);
  bool SpisokSndEvent_DeleteInfoRec(std::int32_t OPID, std::int32_t PROGID, std::int32_t TECCODE,
                                    std::int32_t custId, TDateTime dtEv);

  std::uint32_t LinksSoundsVersion() const noexcept { return fLinksSoundsVersion.load(); }
  // Read without the locks, for the memory report.
  std::int32_t LinksCount() const noexcept { return fObjLinksSoundsCount.load(); }
  std::int32_t LinksCapacity() const noexcept { return fObjLinksSoundsCapacity.load(); }
  std::int32_t EventsCapacity() const noexcept { return fObjSpisokSndEventCapacity.load(); }

 private:
  TSyncMREW fLinksSoundsSynchro{"fLinksSoundsSynchro"};
  TSyncMREW fLinksSpisokSoundsSynchro{"fLinksSpisokSoundsSynchro"};
  // Ordered by ID_EVENT, ID_PROFILE, ID_PROG.
  std::vector<TLinksSoundsByProfileTableRec> fObjLinksSounds;
  std::atomic<std::int32_t> fObjLinksSoundsCount{0};
  std::atomic<std::int32_t> fObjLinksSoundsCapacity{kSoundLinksFirstCapacity};
  std::atomic<std::uint32_t> fLinksSoundsVersion{0};
  // Ordered by OPERATOR_ID, PROG_ID.
  std::vector<TSpisokSndEventListRec> fObjSpisokSndEvent;
  std::atomic<std::int32_t> fObjSpisokSndEventCount{0};
  std::atomic<std::int32_t> fObjSpisokSndEventCapacity{kSndEventsFirstCapacity};
};

}  // namespace qardoa::krn

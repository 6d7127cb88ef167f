// The object notes: one text per object that grows as the tracker-message handler adds
// to it. The table starts with room for 4,096 objects and grows by as much when full.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/sync.h"

namespace qardoa::krn {

struct TQQQRec {
  std::int32_t ID = 0;  // object id
  std::string qInfo;    // the note
};

inline constexpr std::int32_t kObjNotesFirstCapacity = 4096;

class TObjNotes {
 public:
  TObjNotes();

  // Appends a text to the object's note; an empty text removes the note.
  bool UpdateObjNote(std::int32_t ObjId, const std::string& StrInfo);
  // True when the object has a non-empty note; StrInfo is left alone when it has none.
  bool GetObjNote(std::int32_t ObjId, std::string& StrInfo);
  // The capacity × 12 plus the length of all notes.
  std::int32_t GetObjNotesSize();
  void ClearObjNotes();

  // Read without the lock, for the memory report.
  std::int32_t Count() const noexcept { return fQQQListCount.load(); }
  std::int32_t Capacity() const noexcept { return fQQQListCapacity.load(); }

 private:
  std::vector<TQQQRec>::iterator Find(std::int32_t ObjId);

  TSyncMREW fQQQListMREWS{"fQQQListMREWS"};
  std::vector<TQQQRec> fQQQList;  // ordered by ID
  std::atomic<std::int32_t> fQQQListCount{0};
  std::atomic<std::int32_t> fQQQListCapacity{0};
};

}  // namespace qardoa::krn

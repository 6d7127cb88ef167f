// The dispatch of one change message by its object and action codes, and what the change
// kinds share: item lists (plain or as one compressed CMP_STR element), the cut of a text
// into "</ID>" pieces, database-change events and the key-holder log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;
class TKrnUpdateHandler;

// Applies one change; the id of the device whose branch is to be re-initialised, or -1.
// DM: the module to work with; null takes the applier's own.
std::int32_t DoUpdateQardoObject(TKrnUpdateHandler& Handler, std::int32_t objCode, std::int32_t actCode,
                                 const std::string& Text, std::uint64_t link, std::int32_t mode,
                                 TDM_44* DM = nullptr);

// The largest uncompressed size a CMP_STR list may claim (KERNEL setting
// ChangeListInflateLimit); a larger claim fails as a damaged list.
void SetChangeListInflateLimit(std::uint32_t Bytes);
std::uint32_t ChangeListInflateLimit();

// One change being applied.
struct TChangeMsg {
  TKrnUpdateHandler& H;
  TDM_44* DM = nullptr;
  std::int32_t objCode = 0;
  std::int32_t actCode = 0;
  std::string Text;
  std::uint64_t link = 0;
  std::int32_t mode = 0;
  // The device to re-initialise from; -1: none.
  std::int32_t Result = -1;
};

// The content of the first Tag element, removed from Text; false when there is none.
bool TakeItem(std::string& Text, const std::string& Tag, std::string& Item);
// CMP_STR taken out of the text and inflated; the list becomes the message text. False
// when none came or it did not inflate (the text stays as it was); a failure is logged
// under FailWhere when one is given.
bool TakeCompressedList(TChangeMsg& M, const char* FailWhere = nullptr);
// The pieces of Text up to and including each "</ID>", in order.
std::vector<std::string> CutAtId(const std::string& Text);
// The trimmed ID of a piece as a number; false when it is none.
bool PieceId(const std::string& Piece, std::int32_t& Id);
// StrToInt of a trimmed text: raises on a text that is no number.
std::int32_t StrToIntOrThrow(const std::string& Text);

// The database-change event of an object (code 100), when DBChangeToEvents is on.
void DbChangeEvent(const TChangeMsg& M, std::int32_t ObjId, const std::string& Text);
// A line of the key-holder log "logXoKey".
void XoKeyLog(const std::string& Text);
// The "Обработка ..., сообщение "<text>"" line that opens a key-holder or key case.
void XoKeyCaseLog(const std::string& Prefix, const std::string& Text);

}  // namespace qardoa::krn

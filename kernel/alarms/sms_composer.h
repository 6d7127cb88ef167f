// SMS text composition: the pieces of one item (a group of queue entries of one event
// code), their layout, the shortening that makes an item fit the space left in its SMS,
// and the whole-object wording. The routines that walk the queue are members of
// TKrnGsmNotify.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// A head younger than this waits, so that a burst of one device collapses into one SMS.
inline constexpr std::int64_t kSmsHeadSettleMs = 5000;
inline constexpr std::int32_t kSmsPassesPerCycle = 128;
inline constexpr std::int64_t kSmsSelectionGuardMs = 11000;

// TrimItemsSMS statuses.
inline constexpr std::int32_t kItemFits = 1;
inline constexpr std::int32_t kItemShortened = 2;
inline constexpr std::int32_t kItemTooLong = 3;

struct TSmsItemPieces {
  std::int32_t Code = 0;
  std::string Date;
  std::string ObjName;
  std::string EventText;
  std::string XoName;
  std::string XoNum;
  std::string ValueText;
  std::string OperText;
  std::vector<std::string> ZoneNames;
  std::string ZoneLine;  // zone names or additional texts, joined by ", "
  bool FirstItem = true;
  bool WholeObject = false;  // the item stands for the whole device: no zone line
  bool KeyHolderInfo = false;  // global parameter 514
  bool NoBlanks = false;  // the bracket's blanks dropped by the shortening
};

// Date and object (first item only), event text, bracket, zone line.
std::string AssembleSmsItem(const TSmsItemPieces& Pieces);
// Shortens the object name (first item, name of 9 characters or more, ObjInfoKind >= 2)
// or drops the bracket's blanks so that an item of Length characters fits Space; false
// when neither suffices (the pieces then stay as they were).
bool ShortenSmsItem(TSmsItemPieces& Pieces, std::int32_t Length, std::int32_t Space, std::int32_t ObjInfoKind);
// "Объект " + the text with its first "Взят" and first "Снят" lower-cased.
std::string MakeObjectEventText(const std::string& EventText);

// Character helpers of UTF-8 texts.
std::int32_t SmsLength(const std::string& Text);
std::string SmsLeft(const std::string& Text, std::int32_t Count);

}  // namespace qardoa::krn

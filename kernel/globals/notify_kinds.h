// Kinds of customer SMS notification: which device message codes (and a few special
// negative codes) a contact can subscribe to, as bits of a 32-bit notification mask, with
// their names; the long and short texts of notified events; and the notification and
// contact status conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/types/short_string.h"

namespace qardoa::krn {

struct TGSMNotifyListRec {
  std::int32_t pmCode;    // device message code, or a special negative code
  std::int32_t EventNum;  // bit number in a notification mask
  TShortStr<63> EventName;
};

// A table of at most 64 kinds (65 slots, as stored).
struct TKrnNotifyKindTable {
  std::array<TGSMNotifyListRec, 65> Items{};
  std::int32_t Count = 0;
};

// Appends a kind, its name cut to 63 bytes in the kernel's code page; false, storing
// nothing, once 64 kinds exist.
bool AddNotifyKind(TKrnNotifyKindTable& Table, std::int32_t pmCode, std::int32_t Bit,
                   std::string_view Text);
// The kernel's kinds in their order, filled on first use (once, whatever the threads).
const TKrnNotifyKindTable& KrnNotifyKinds();

// The bit of the first kind of pmCode, tested in Mask; false for a code without a kind.
bool IsNotifyTypeInMask(std::int32_t pmCode, std::uint32_t Mask);
// The names of the kinds whose bit is set in Mask, each followed by "; ".
std::string NotifyMaskToText(std::uint32_t Mask);
// The text of a notified event: the long text, or with Short the short one where it has
// one (empty for -30, -3 and -1).
std::string GetNotifyEventText(std::int32_t Code, bool Short);
// A notification kind that a phone of that type and kind does not receive becomes 0.
std::int32_t AdjustNotifyKind(std::int32_t PhoneType, std::int32_t Kind, std::int32_t NotifyKind);
// Climate codes (297, 299, 307, 309) are notified unless restricted for kind 3.
bool IsClimateNotifyAllowed(bool Restricted, std::int32_t Code, std::int32_t Kind);

// Notification status of a customer: 0 not set, 1 off, 2 partly off, 3 on.
struct TStatusNotifyCustHelper {
  static std::int32_t getByInt(std::int32_t N);
  static std::string toString(std::int32_t S);
};
// Notification status of a contact phone: 2 off, 1 on.
struct TStatusNotifyPhoneHelper {
  static std::int32_t getByInt(std::int32_t N);
  static std::string toString(std::int32_t S);
};

}  // namespace qardoa::krn

#include "kernel/types/message_predicates.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "kernel/globals/action_texts.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kEventCode582 = 582;

bool IsOperatorQueryCode(std::int32_t Code) noexcept {
  return Code == 4 || Code == 5 || Code == 48 || Code == 49 || Code == 61;
}

// Channel numbers at priority 1, 2, 3 by bits 29..31 of the word; 0 and 7 give no order.
constexpr std::array<std::array<std::uint8_t, 3>, 8> kPriorityOrders = {{
    {0, 0, 0},
    {1, 2, 3},
    {1, 3, 2},
    {2, 1, 3},
    {2, 3, 1},
    {3, 1, 2},
    {3, 2, 1},
    {0, 0, 0},
}};

constexpr std::uint8_t kChannelFlagBit7 = 0x80;

void NoteFirstIndex(std::int32_t& FirstIndex, std::int32_t K) noexcept {
  if (FirstIndex != 1) FirstIndex = K + 1;
}

const TKrnCodeValue* FindVisibilityEntry(std::span<const TKrnCodeValue> Table, std::int32_t Code) noexcept {
  const auto it = std::lower_bound(
      Table.begin(), Table.end(), Code,
      [](const TKrnCodeValue& Entry, std::int32_t Key) { return Entry.Code < Key; });
  return it != Table.end() && it->Code == Code ? &*it : nullptr;
}

}  // namespace

bool KrnIsQueryCmdAnswer(const TKrnMsgHandlerRec* MHR, std::int32_t CmdCode,
                         bool AlsoEvent582) noexcept {
  if (MHR == nullptr) return false;
  const std::int32_t query = MHR->QueryCmdCode;
  if (MHR->IsOperatorCmdAnswer && IsOperatorQueryCode(query) &&
      (CmdCode == 0 || CmdCode == query)) {
    return true;
  }
  return AlsoEvent582 && MHR->EventCode == kEventCode582;
}

std::int32_t KrnDecodeChannelDescriptor(std::uint8_t Descriptor, std::uint8_t FlagByte,
                                        std::int32_t K, std::int32_t& FirstIndex,
                                        std::int32_t& Kind, std::string& StateText, bool& Flag) {
  Flag = false;
  const std::int32_t state = Descriptor & 0x0F;
  const std::int32_t mode = (Descriptor >> 4) & 0x03;  // bits 4 and 5
  const bool flagged = (FlagByte & kChannelFlagBit7) != 0;
  if (state == 3) {
    NoteFirstIndex(FirstIndex, K);
    Kind = FirstIndex == 1 ? 12 : 13;
    return 2;
  }
  if (state < 4 || state > 11) return 0;

  if ((Descriptor & 0x80) != 0) {  // GSM modem
    Kind = 4;
    StateText = ModemStateName(state);
    return flagged ? 1 : 0;
  }
  if ((Descriptor & 0x40) != 0) {
    NoteFirstIndex(FirstIndex, K);
    if (mode == 3) {
      Kind = FirstIndex == 1 ? 12 : 13;
    } else if (mode == 2) {
      Kind = 12;
    } else if (mode == 1) {
      Kind = 11;
    } else if (state == 11) {
      Kind = 10;
      Flag = true;
    } else {
      Kind = 9;
      StateText = ModemStateName(state);
    }
    return flagged ? 2 : 0;
  }
  if (mode == 2) {
    Kind = 8;
  } else if (mode != 0) {
    Kind = 7;
  } else if (Descriptor == 11) {
    Kind = 6;
    Flag = true;
  } else {
    Kind = 5;
    StateText = ModemStateName(state);
  }
  return flagged ? 2 : 0;
}

std::uint32_t ConvertIntfPriority2Prev(std::uint32_t Word, bool KeepIfOld) {
  const std::uint32_t top = Word >> 24;
  if (KeepIfOld && top < 32) return Word;
  const auto& order = kPriorityOrders[top >> 5];
  std::array<std::uint8_t, 3> bytes = order;
  try {
    const std::uint32_t count = top & 3;
    std::int32_t firstIndex = -1;
    std::int32_t kind = 0;
    std::string stateText;
    bool flag = false;
    for (std::uint32_t i = 0; i < count && i < bytes.size(); ++i) {
      const std::uint8_t channel = order[i];
      std::uint32_t kindValue = 0;  // no order: the position has no channel and no kind
      if (channel == 1) {
        kindValue = Word & 0xFF;
      } else if (channel != 0) {
        const auto descriptor = static_cast<std::uint8_t>(Word >> (8 * (channel - 1)));
        KrnDecodeChannelDescriptor(descriptor, 0, channel - 1, firstIndex, kind, stateText, flag);
        kindValue = static_cast<std::uint32_t>(kind);
      }
      bytes[i] = static_cast<std::uint8_t>((bytes[i] & 0x0F) | ((kindValue & 0x0F) << 4));
    }
    for (std::uint32_t i = count; i < bytes.size(); ++i) bytes[i] |= 0xF0;
  } catch (const std::exception& e) {
    KrnLogError("ConvertIntfPriority2Prev", e.what());
  }
  return bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16);
}

std::int32_t KrnConvertChannelCode(std::int32_t Code, std::int32_t Type) noexcept {
  switch (Code & 0x0F) {
    case 1:
      if (Type == 0) return 0x21;
      if (Type == 1) return 0x61;
      if (Type == 2) return 0xA1;
      return 0;
    case 2:
      if ((Code == 0x22 || Code == 0x62) && Type == 2) return Code == 0x22 ? 0x42 : 0x82;
      if (Code == 0xA2 && Type == 1) return 0xC2;
      return Code;
    case 3:
      return Code;
    default:
      return 0;
  }
}

std::int32_t KrnAppKindToHiddenBit(std::int32_t AppKind) noexcept {
  switch (AppKind) {
    case 4:
    case 24:
    case 25:
    case 29:
    case 30:
      return 1;
    case 12:
      return 2;
    case 26:
      return 4;
    default:
      return 0;
  }
}

bool KrnIsEventCodeHidden(std::span<const TKrnCodeValue> Table, std::int32_t Code,
                          std::int32_t AppKind) noexcept {
  const TKrnCodeValue* entry = FindVisibilityEntry(Table, Code);
  if (entry == nullptr) return false;
  return (entry->Value & KrnAppKindToHiddenBit(AppKind)) == 0;
}

std::string KrnGetHiddenEventCodes(std::span<const TKrnCodeValue> Table, std::int32_t AppKind,
                                   const std::set<std::int32_t>* Filter) {
  const std::int32_t bit = KrnAppKindToHiddenBit(AppKind);
  std::string text;
  if (bit == 0) return text;
  for (const TKrnCodeValue& entry : Table) {
    if ((entry.Value & bit) != 0) continue;
    if (Filter != nullptr && !Filter->contains(entry.Code)) continue;
    if (!text.empty()) text += ',';
    text += std::to_string(entry.Code);
  }
  return text;
}

std::vector<std::int32_t> KrnCodesWithValue(std::span<const TKrnCodeValue> Table,
                                            std::int32_t Value) {
  std::vector<std::int32_t> codes;
  if (Value <= 0) return codes;
  for (const TKrnCodeValue& entry : Table) {
    if (entry.Value == Value) codes.push_back(entry.Code);
  }
  return codes;
}

std::int32_t KrnIndexOfSorted(std::span<const std::int32_t> Sorted, std::int32_t Value) noexcept {
  std::int64_t low = 0;
  std::int64_t high = static_cast<std::int64_t>(Sorted.size()) - 1;
  while (low <= high) {
    const std::int64_t mid = low + (high - low) / 2;
    const std::int32_t item = Sorted[static_cast<std::size_t>(mid)];
    if (item == Value) return static_cast<std::int32_t>(mid);
    if (item < Value) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return -1;
}

void TKrnNotifyCallback::Init(std::int32_t AFirstId, std::int32_t ASecondId,
                              std::int64_t AUserValue, std::int32_t AContextA,
                              std::int32_t AContextB, TKrnNotifyProc ACallback) {
  FirstId = AFirstId;
  SecondId = ASecondId;
  Kind = kKind;
  Armed = 1;
  UserValue = AUserValue;
  ContextA = AContextA;
  ContextB = AContextB;
  Callback = std::move(ACallback);
}

bool TKrnNotifyCallback::Invoke(std::int32_t ResultCode, const std::string& Text1,
                                const std::string& Text2) const {
  if (!Callback) return false;
  return Callback(ContextB, UserValue, ContextA, ResultCode, Text1, Text2);
}

}  // namespace qardoa::krn

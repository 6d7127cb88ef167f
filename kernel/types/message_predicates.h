// Small routines several kernel subsystems share: whether a decoded message answers an
// operator query, the conversion of a device's channel priority word to the layout older
// clients read, the hiding of event codes per client application, a binary search over
// sorted integers, and the record through which a thread learns the outcome of a
// notification it queued. No state, no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kernel/types/msg_handler_rec.h"

namespace qardoa::krn {

// True for a record that answers the pending operator command (4, 5, 48, 49 or 61) when
// CmdCode is 0 or that command; with AlsoEvent582 also for a record of event 582.
bool KrnIsQueryCmdAnswer(const TKrnMsgHandlerRec* MHR, std::int32_t CmdCode,
                         bool AlsoEvent582) noexcept;

// The channel priority word in the previous layout: byte i holds the channel at priority
// i + 1 (low four bits) and its kind (high four bits, 0xF when unused); top byte 0. With
// KeepIfOld a word already in that layout (top byte below 32) stays as it is.
std::uint32_t ConvertIntfPriority2Prev(std::uint32_t Word, bool KeepIfOld);

// Decodes the descriptor byte of channel K into a channel kind code (4..13) and, for
// modem channels, the modem state text; FirstIndex carries which channel came first
// between calls (start at -1). Kind and StateText stay as they were when the byte names
// no channel. Answers 0, 1 or 2 by the flag byte's bit 7 and the kind of channel.
std::int32_t KrnDecodeChannelDescriptor(std::uint8_t Descriptor, std::uint8_t FlagByte,
                                        std::int32_t K, std::int32_t& FirstIndex,
                                        std::int32_t& Kind, std::string& StateText, bool& Flag);

// A channel code converted for the channel type.
std::int32_t KrnConvertChannelCode(std::int32_t Code, std::int32_t Type) noexcept;

// One entry of a sorted table of codes: the event visibility table (Value is the mask of
// application kinds that see the code) and the code-value tables.
struct TKrnCodeValue {
  std::int32_t Code = 0;
  std::int32_t Value = 0;
};

// The visibility bit of a client application kind: 1 for the monitoring workstations
// (4, 24, 25, 29, 30), 2 for 12, 4 for 26, else 0.
std::int32_t KrnAppKindToHiddenBit(std::int32_t AppKind) noexcept;
// Whether a code listed in Table (sorted by code) lacks the kind's bit; an unlisted code
// is never hidden, a listed one always for a kind without bit.
bool KrnIsEventCodeHidden(std::span<const TKrnCodeValue> Table, std::int32_t Code,
                          std::int32_t AppKind) noexcept;
// The codes hidden from the kind in table order, joined by ","; only codes in Filter when
// given. Empty for a kind without bit.
std::string KrnGetHiddenEventCodes(std::span<const TKrnCodeValue> Table, std::int32_t AppKind,
                                   const std::set<std::int32_t>* Filter = nullptr);
// The codes whose value is Value, in table order; none for a value of 0 or less.
std::vector<std::int32_t> KrnCodesWithValue(std::span<const TKrnCodeValue> Table,
                                            std::int32_t Value);
// The index of Value in the ascending Sorted, or -1.
std::int32_t KrnIndexOfSorted(std::span<const std::int32_t> Sorted, std::int32_t Value) noexcept;

// Called with (ContextB, UserValue, ContextA, result code, text 1, text 2).
using TKrnNotifyProc = std::function<bool(std::int32_t, std::int64_t, std::int32_t, std::int32_t,
                                          const std::string&, const std::string&)>;

// A request to be told the outcome of a queued notification. In memory only.
struct TKrnNotifyCallback {
  static constexpr std::int32_t kKind = 0x200000;

  std::int32_t FirstId = 0;
  std::int32_t SecondId = 0;
  std::int32_t Kind = 0;
  std::int32_t Armed = 0;  // 1 after Init, 0 after Clear
  std::int64_t UserValue = 0;  // passed back unchanged
  std::int32_t ContextA = 0;
  std::int32_t ContextB = 0;
  TKrnNotifyProc Callback;

  void Init(std::int32_t AFirstId, std::int32_t ASecondId, std::int64_t AUserValue,
            std::int32_t AContextA, std::int32_t AContextB, TKrnNotifyProc ACallback);
  void Clear() noexcept { Armed = 0; }
  // The callback's answer; false without one.
  bool Invoke(std::int32_t ResultCode, const std::string& Text1, const std::string& Text2) const;
};

}  // namespace qardoa::krn

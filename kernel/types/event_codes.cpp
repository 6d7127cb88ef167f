#include "kernel/types/event_codes.h"

#include <algorithm>
#include <iterator>

#include "framework/text/utf8_chars.h"
#include "kernel/globals/plain_text.h"
#include "kernel/types/code_table.h"
#include "kernel/types/shared_types.h"

namespace qardoa::krn {
namespace {

// Both sorted, for the binary search.
constexpr std::int32_t kArmedEvents[] = {316, 317, 479, 497, 498, 501, 504, 505, 524, 529,
                                         531, 533, 539, 564, 593, 625, 632, 694, 695};

constexpr std::int32_t kDisarmedEvents[] = {
    79,  309, 311, 312, 313, 314, 315, 318, 319, 478, 487, 491, 494, 496, 499, 500, 502, 503,
    506, 508, 509, 511, 512, 528, 530, 532, 534, 536, 538, 565, 568, 594, 598, 600, 601, 602,
    603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617, 618, 619, 620,
    621, 622, 629, 630, 631, 669, 690, 691, 692, 693, 699, 737, 750, 751, 752, 753, 754, 755,
    756, 780, 783};

static_assert(std::is_sorted(std::begin(kArmedEvents), std::end(kArmedEvents)));
static_assert(std::is_sorted(std::begin(kDisarmedEvents), std::end(kDisarmedEvents)));

template <std::size_t N>
bool Contains(const std::int32_t (&Codes)[N], std::int32_t Code) {
  return std::binary_search(std::begin(Codes), std::end(Codes), Code);
}

constexpr std::int32_t kUnknownMessageEvent = 520;

// Rows: steps 0..3. Columns: fire loop (3), panic loops (4, 8), КТЛ loop (21), the rest.
constexpr std::int32_t kLoopRestoreEvents[4][4] = {
    {601, 611, 690, 512},
    {697, 597, 696, 698},
    {695, 479, 694, 579},
    {693, 478, 692, 691},
};

int LoopRestoreColumn(std::int32_t ObjType, std::int32_t LoopSubtype) {
  if (ObjType != kLoopObjType) return 3;
  switch (LoopSubtype) {
    case 3: return 0;
    case 4:
    case 8: return 1;
    case 21: return 2;
    default: return 3;
  }
}

}  // namespace

std::string KrnEventCodeToStr(std::int32_t Code, bool NoUnknownText) {
  const std::string_view text = EventCodeText(Code);
  if (!text.empty()) return std::string(text);
  if (NoUnknownText) return {};
  return TextWithNumber("Неизвестное событие (Код = ", Code, ")");
}

std::string KrnComposeEventName(std::string_view CodeName, std::string_view AddInfo) {
  constexpr std::size_t kEventNameChars = 255;
  if (TrimBlanks(AddInfo).empty()) return std::string(CodeName);
  std::string name(CodeName);
  name.append(" (").append(AddInfo).append(")");
  const std::u32string chars = Utf8ToChars(name);
  if (chars.size() <= kEventNameChars) return name;
  return CharsToUtf8(std::u32string_view(chars).substr(0, kEventNameChars));
}

std::int32_t KrnEventArmEffect(std::int32_t Code) noexcept {
  if (Contains(kArmedEvents, Code)) return 1;
  if (Contains(kDisarmedEvents, Code)) return -1;
  return 0;
}

bool KrnIsFireAlarmEvent(std::int32_t Code) noexcept { return Code == 568 || Code == 601; }

bool KrnIsCrewEvent(std::int32_t Code) noexcept {
  return (Code >= 750 && Code <= 756) || Code == 780 || Code == 783;
}

bool KrnIsCrewReportEvent(std::int32_t Code) noexcept {
  return (Code >= 754 && Code <= 757) || Code == 780 || Code == 783 ||
         (Code >= 1004 && Code <= 1007) || Code == 1018;
}

std::int32_t KrnCrewLabelToEventCode(std::int32_t Kind) noexcept {
  return Kind >= 260 && Kind <= 263 ? Kind - 260 + 754 : 0;
}

std::int32_t KrnAlarmKindToEventCode(std::int32_t Kind) noexcept {
  switch (Kind) {
    case 1: return 127;
    case 2: return 126;
    case 3: return 125;
    case 4: return 124;
    case 5: return 123;
    case 6: return 121;
    case 16: return 122;
    case 32: return 512;
    default: return 0;
  }
}

std::int32_t KrnLoopRestoreEventCode(std::int32_t Step, std::int32_t ObjType,
                                     std::int32_t LoopSubtype) noexcept {
  if (Step < 0 || Step > 3) return kUnknownMessageEvent;
  return kLoopRestoreEvents[Step][LoopRestoreColumn(ObjType, LoopSubtype)];
}

}  // namespace qardoa::krn

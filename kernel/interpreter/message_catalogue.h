// The message code catalogue: for each of the 400 message codes, the handler the
// interpreter dispatches to (none for the codes that only run the common tail) and the
// name under which a handler with its own failure layer logs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kernel/interpreter/interpreter_frame.h"

namespace qardoa::krn {

inline constexpr std::int32_t kMsgCodeCount = 400;

using TMsgHandler = TMHEnd (*)(TMHFrame& F);

struct TMsgCodeEntry {
  TMsgHandler Handler = nullptr;
  // Non-empty: the handler catches its own failures, logged as "xQardoMessageHandler: " +
  // Name, and the common tail still runs. Empty: a failure ends the call.
  std::string_view Name;
};

using TMsgCatalogue = std::array<TMsgCodeEntry, kMsgCodeCount>;

const TMsgCatalogue& KrnMsgCatalogue() noexcept;

// The entry the interpreter dispatches Code to; an empty entry for a code outside 0..399.
TMsgCodeEntry KrnMsgCodeEntry(std::int32_t Code) noexcept;

// The table the interpreter dispatches through; null restores the catalogue. Tests put
// their own handlers in place this way.
void SetMsgDispatchTable(const TMsgCatalogue* Table) noexcept;

}  // namespace qardoa::krn

#pragma once

#include <cstdint>

// The mx table: 256 numbered message-exchange endpoints. A plug-in publishes a
// handler under a number; other parts of the runtime call it by that number.
extern "C" {
typedef int32_t (*mx_handler_fn)(void* data, int32_t length);

// 0; -1 for a number outside 0 to 255 or no handler; -2 when the number is
// taken. (-3, memory short, cannot happen: the slots are fixed.)
int32_t create_mx(int32_t number, void* owner, mx_handler_fn handler);
// 0; -1 for a number outside 0 to 255; -2 when the number is free; -4 when
// the owner differs.
int32_t delete_mx(int32_t number, void* owner);
// The handler's result, run on the caller's thread; -1 for a number outside 0
// to 255; -2 when the number is free.
int32_t invoke_mx(int32_t number, void* data, int32_t length);
// Deletes every mx of the owner; 0.
int32_t delete_mx_owner(void* owner);
}

namespace qardoa::devcore {
constexpr int mx_table_size = 256;
}

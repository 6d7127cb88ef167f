#pragma once

#include <cstddef>
#include <cstdint>

// Packet intake: every packet a network driver receives enters here. Types 1
// (runtime information), 3 (port information) and 5 (DIOC) are answered by the
// runtime itself; any other type goes to the handler registered for it.
extern "C" {
typedef int32_t (*packet_handler_fn)(int32_t port, const void* data, int32_t length);

// 0 when handled; -1 for a request that is too short or a type without
// handler; the DIOC result for type 5; the handler's result otherwise.
int32_t net_recv(int32_t port, int32_t type, const void* data, int32_t length);
// 0, or -1 when all 64 entries are in use.
int32_t register_handler(int32_t type, packet_handler_fn handler);
// Frees the first entry holding the handler; 0, or -1 when none does.
int32_t unregister_handler(int32_t type, packet_handler_fn handler);
}

namespace qardoa::devcore {

constexpr int packet_handler_slots = 64;
constexpr int32_t packet_type_keepalive = 0;
constexpr int32_t packet_type_runtime_info = 1;
constexpr int32_t packet_type_port_info = 3;

// Answers of type 1: request code 1 gives the version record.
constexpr std::size_t runtime_version_answer_size = 18;
constexpr uint8_t runtime_version_answer[runtime_version_answer_size] = {
    2,    0,  // answer code
    164,  0,  //
    2,    0,  //
    3,    11, 0, 0,  // version 3.11
    0xE9, 0x07,      // 2025
    6,    23, 13, 10, 0, 0,
};
// Request code 7 gives the name and version text with its zero byte.
constexpr char runtime_name_text[] = "DEVHUB 3.11";
static_assert(sizeof runtime_name_text == 12);

}  // namespace qardoa::devcore

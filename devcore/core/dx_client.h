#pragma once

#include <cstddef>
#include <cstdint>

// The DX client: the other end of the bip TCP transport. The program that
// loads the runtime reaches up to 64 device servers ("hosts") at once; one
// client thread connects them, reconnects after failures, sends keep-alives,
// closes silent ones and reports through event handlers. Frames, numbering
// and ciphers are those of the server (devcore/bip).
//
// create_host takes the index text, the address text ("host" or
// "host:port", port 20000 when none) and option words, each optionally
// starting with "-" or "/":
//   E<id>      cipher method id 0, 1, 2 or 4 (":" or "=" may follow the letter)
//   K=<key>    cipher key in base64, as the server's "pwd" setting; empty without
//   V          raises the trace level by one
extern "C" {

// What DXInfo fills; the caller sets size to 32.
struct dx_info {
  uint32_t size;
  int32_t index;
  int32_t state;
  uint64_t address;  // IPv4 address in network byte order in the low 32 bits
  uint16_t port;     // host byte order
};

// The argument of event 5; the payload lies in the host's receive buffer and
// is valid only during the call.
struct dx_event {
  int32_t type;
  int32_t length;
  const void* data;
};

typedef void (*dx_event_handler)(int32_t event, int32_t index, void* argument);

// Starts the client thread; 0, or -1 when it cannot be started.
int32_t DXInitialize(void);
// Stops the client thread and deletes every host (event 2 for each); 0.
int32_t DXShutdown(void);
// Argument list ended by a null or empty entry. 0; -2 for an index outside
// 0 to 63; -3 without an address; -1 for anything else that fails.
int32_t create_host(const char* const* args);
// 0 when the whole frame was sent; -1 for a bad index, an empty slot or a
// failed send.
int32_t DXSend(int32_t index, int32_t type, const void* data, int32_t length);
// 1 when connected and no frame has come yet, 0 in every other state; -1 for
// a bad index or an empty slot.
int32_t DXStatus(int32_t index);
// 0; -2 when info->size is not 32 (nothing written); -1 for a bad index or an
// empty slot.
int32_t DXInfo(int32_t index, dx_info* info);
// A handle of the entry, or null when memory is short. The newest handler is
// called first.
void* DXInstallEventHandler(dx_event_handler handler);
// 0, or -1 when the handle is not in the list. No call of the handler is
// running or follows once this returns.
int32_t DXRemoveEventHandler(void* handle);
}

static_assert(sizeof(dx_info) == 32);

namespace qardoa::devcore {

constexpr int dx_host_slots = 64;
constexpr int32_t dx_default_port = 20000;
constexpr std::size_t dx_receive_buffer_size = 1032;
// The host part of an address text (a name or a dotted address).
constexpr std::size_t dx_host_text_max = 255;

enum dx_state : int32_t {
  dx_attempting = 0,
  dx_attempt_pending = 1,  // the system asked to try again
  dx_connected = 2,        // no frame received yet
  dx_working = 3,
  dx_closed = 4,
};

enum dx_event_code : int32_t {
  dx_event_created = 1,
  dx_event_deleted = 2,
  dx_event_working = 3,
  dx_event_closed = 4,
  dx_event_packet = 5,
};

// Waits of the client, in milliseconds of its clock.
constexpr uint64_t dx_first_attempt_ms = 5000;
constexpr uint64_t dx_retry_ms = 3000;
constexpr uint64_t dx_pending_retry_ms = 120000;
constexpr uint64_t dx_receive_timeout_ms = 22000;
constexpr uint64_t dx_keepalive_ms = 7000;

// Milliseconds of the clock the client's waits run on; tests pass their own.
using dx_clock_fn = uint64_t (*)();
void set_dx_clock(dx_clock_fn clock);  // nullptr: the monotonic clock

// Runs bytes through a host's receive side as if its socket had delivered
// them, on the caller's thread, while the host is connected; for a client
// whose thread does not run (fuzzing). fresh: a new connection starts first.
// The bytes taken, or -1 for an empty slot.
int32_t dx_receive_bytes(int32_t index, const uint8_t* data, std::size_t length, bool fresh);

}  // namespace qardoa::devcore

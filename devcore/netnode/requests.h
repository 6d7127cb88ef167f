#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "devcore/core/dioc.h"

// Host requests on their way to devices: the req record, the command queue,
// the list of commands waiting for the device's acknowledgement, the
// per-device udata queues, the command thread and the completions. Every req
// ends with exactly one completion, and its rcb is answered exactly once.
namespace qardoa::devcore::netnode {

struct netnode_device;
struct pkt_buf;

enum req_mode : uint32_t { req_dioc = 0, req_command = 1, req_udata = 3 };

// Result codes of the plug-in's requests.
enum req_code : int32_t {
  code_done = 0,
  code_no_session = 128,
  code_malformed = 129,
  code_registration_lost = 131,
  code_device_unknown = 133,
  code_no_ack = 143,
  code_not_supported = 144,
  code_no_buffer = 149,
};

constexpr uint32_t req_default_retries = 3;
constexpr uint32_t req_default_timeout_ms = 7000;
constexpr uint8_t packet_type_data = 0x45;
// Session id, send number and receive number before the data of a session packet.
constexpr std::size_t session_head_size = 8;
constexpr uint8_t packet_type_udata = 0x49;

struct req {
  req* next = nullptr;  // link of the list that owns the record
  uint64_t number = 0;
  uint32_t mode = req_dioc;
  ::rcb* rcb = nullptr;
  uint64_t sent_at = 0;  // millisecond clock
  uint32_t device_id = 0;
  uint32_t max_retries = req_default_retries;
  uint32_t timeout = req_default_timeout_ms;
  uint8_t xcmd = 0;
  uint32_t cmdid = 0;
  std::vector<uint8_t> xcmd_copy;  // the whole xcmd request, for its failure report
  uint8_t cmd_number = 0;
  uint8_t retries = 0;
  uint8_t cmd_type = 0;
  std::vector<uint8_t> data;  // udata: type (16), length (16), then the user data
};

// Deleting a record lowers the count of existing records and logs it.
struct req_deleter {
  void operator()(req* r) const;
};
using req_ptr = std::unique_ptr<req, req_deleter>;

// A zeroed record with the next number, 3 retries and 7,000 ms; none when
// memory is short.
req_ptr create_req(std::size_t data_size);
uint32_t req_count();

// A list that owns its records; used only under the request-list lock.
class req_list {
 public:
  req_list() = default;
  req_list(const req_list&) = delete;
  req_list& operator=(const req_list&) = delete;
  ~req_list() { clear(); }

  void append(req_ptr r);
  void push_front(req_ptr r);
  req_ptr take_head();
  req_ptr unlink(req* r);  // none when r is not in the list
  req* first() const { return head_; }
  bool empty() const { return head_ == nullptr; }
  std::size_t size() const;
  void clear();

 private:
  req* head_ = nullptr;
  req* tail_ = nullptr;
};

// The plug-in's lists; lock them with request_lock() (recursive).
std::recursive_mutex& request_lock();
req_list& cmd_queue();
req_list& wait_list();
// The device's udata queue, under the request-list lock.
void append_udata(netnode_device& device, req_ptr r);
std::size_t udata_queue_size(netnode_device& device);

// Completes the record with the code: host report 20, udata flags cleared.
void complete_udata_req(netnode_device& device, req_ptr r, int32_t code);
// Completes the head of the device's udata queue with the code; false when
// the queue is empty.
bool complete_udata_head(netnode_device& device, int32_t code);
// Completes the head of the device's udata queue with 0; -1 when empty.
int32_t acknowledge_udata(netnode_device& device);
// Completes every udata request of the device with the code.
void complete_udata_queue(netnode_device& device, int32_t code);

// Report 23 for a failed xcmd; -1 for other records or an unusable copy.
int32_t report_xcmd_result(const req& r, int32_t code);

// Writes the session head before the data at payload offset 8 and sends
// length + 8 payload bytes. The result of send_pkt, or -1 (the buffer then
// stays with the caller).
int32_t send_app(netnode_device& device, pkt_buf* buf, uint8_t type, const uint8_t* data,
                 uint32_t length);

// Answers the host's request; place names the caller in the log line.
void answer_rcb(::rcb* request, int32_t code, int place);

// A device's acknowledgement of command number: completes the first waiting
// command of the device with that number. False when none waits.
bool complete_command_ack(netnode_device& device, uint8_t number, int32_t result);

// The command thread: started by the plug-in's start-up, stopped by its shutdown.
void start_command_thread();
void stop_command_thread();
void post_commands();  // the command semaphore
// Steps 3 to 6 of the command thread once: sends what may be sent now.
void command_pass();

// Empties the command queue and the wait list, answering each request that
// has an rcb with the code (the plug-in's stop), so the host never waits.
void end_request_lists(int32_t code);

// Back to the state of a freshly loaded plug-in (tests).
void reset_request_lists();

}  // namespace qardoa::devcore::netnode

#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ravix/port_link.h"
#include "platform/ravix/ravix.h"

// The library's state: its ports by handle, the one bounded queue of device messages of
// all ports, and the notice thread that runs the caller's callback with no lock held.
namespace qardoa::ravix {

class library final : public port_events {
 public:
  static library& instance();

  library();
  ~library() override;

  // 0 when the block is unusable. Handles count up from 1 and are never reused.
  uint64_t create_port(const ravix_port_params_t& params);
  void delete_port(uint64_t handle);
  std::shared_ptr<port_link> find(uint64_t handle) const;

  void set_callback(ravix_notification_t callback);

  int32_t message_count() const;
  int32_t take_message(uint64_t* port, ravix_addr_t* address, uint8_t* buffer, int32_t* length,
                       ravix_stamp_t* stamp, uint32_t* ipv4);

  void link_changed(uint64_t port, bool up, const std::string& location, int32_t error_type,
                    int32_t error_code) override;
  bool deliver(uint64_t port, const host_message& message, uint32_t ipv4) override;

 private:
  struct queued_message {
    uint64_t port = 0;
    ravix_addr_t address{};
    bytes data;
    ravix_stamp_t stamp{};
    uint32_t ipv4 = 0;
  };
  struct notice {
    uint64_t port = 0;
    int32_t event = 0;
    int32_t arg = 0;
    std::string location;
    int32_t error_type = 0;
    int32_t error_code = 0;
  };

  void run_notices(std::stop_token stop);

  mutable std::mutex ports_lock_;
  std::map<uint64_t, std::shared_ptr<port_link>> ports_;
  uint64_t next_handle_ = 1;

  mutable std::mutex queue_lock_;
  std::deque<queued_message> queue_;
  std::size_t queue_limit_;

  std::mutex notices_lock_;
  std::condition_variable_any notices_ready_;
  std::deque<notice> notices_;
  ravix_notification_t callback_ = nullptr;
  std::jthread notice_thread_;
};

}  // namespace qardoa::ravix

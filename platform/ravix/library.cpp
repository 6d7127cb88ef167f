#include "platform/ravix/library.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "devcore/bip/le_bytes.h"
#include "platform/ravix/library_log.h"

namespace qardoa::ravix {

library& library::instance() {
  static library lib;
  return lib;
}

library::library() : queue_limit_(load_settings().queue_limit) {
  notice_thread_ = std::jthread([this](std::stop_token stop) { run_notices(stop); });
}

library::~library() {
  std::map<uint64_t, std::shared_ptr<port_link>> ports;
  {
    std::lock_guard lock(ports_lock_);
    ports.swap(ports_);
  }
  ports.clear();
  notice_thread_.request_stop();
  notices_ready_.notify_all();
}

uint64_t library::create_port(const ravix_port_params_t& params) {
  auto target = parse_target(params.address, params.method, params.key);
  if (!target) {
    log_line("create_port: unusable address or cipher");
    return 0;
  }
  const settings config = load_settings();
  {
    std::lock_guard lock(queue_lock_);
    queue_limit_ = config.queue_limit;
  }
  std::lock_guard lock(ports_lock_);
  const uint64_t handle = next_handle_++;
  log_line("port " + std::to_string(handle) + " created for " + target->text);
  ports_[handle] = std::make_shared<port_link>(handle, std::move(*target), config, *this);
  return handle;
}

void library::delete_port(uint64_t handle) {
  std::shared_ptr<port_link> port;
  {
    std::lock_guard lock(ports_lock_);
    const auto it = ports_.find(handle);
    if (it == ports_.end()) return;
    port = std::move(it->second);
    ports_.erase(it);
  }
  log_line("port " + std::to_string(handle) + " deleted");
  // A call still running on the port keeps it alive until it returns.
}

std::shared_ptr<port_link> library::find(uint64_t handle) const {
  std::lock_guard lock(ports_lock_);
  const auto it = ports_.find(handle);
  return it == ports_.end() ? nullptr : it->second;
}

void library::set_callback(ravix_notification_t callback) {
  std::lock_guard lock(notices_lock_);
  callback_ = callback;
}

void library::link_changed(uint64_t port, bool up, const std::string& location,
                           int32_t error_type, int32_t error_code) {
  {
    std::lock_guard lock(notices_lock_);
    notices_.push_back({port, 1, up ? 1 : 0, location, error_type, error_code});
  }
  notices_ready_.notify_all();
}

void library::run_notices(std::stop_token stop) {
  std::unique_lock lock(notices_lock_);
  while (notices_ready_.wait(lock, stop, [&] { return !notices_.empty(); })) {
    notice n = std::move(notices_.front());
    notices_.pop_front();
    const ravix_notification_t callback = callback_;
    lock.unlock();
    if (callback) callback(n.port, n.event, n.arg, n.location.c_str(), n.error_type, n.error_code);
    lock.lock();
  }
}

bool library::deliver(uint64_t port, const host_message& message, uint32_t ipv4) {
  queued_message q;
  q.port = port;
  q.address.count = message.address_count;
  std::copy(std::begin(message.address), std::end(message.address), q.address.node);
  q.data = message.data;
  q.stamp.year = devcore::get_le16(message.tag);
  q.stamp.month = message.tag[2];
  q.stamp.day = message.tag[3];
  q.stamp.hour = message.tag[4];
  q.stamp.minute = message.tag[5];
  q.stamp.second = message.tag[6];
  q.stamp.hundredths = message.tag[7];
  q.ipv4 = ipv4;
  std::lock_guard lock(queue_lock_);
  if (queue_.size() >= queue_limit_) return false;
  queue_.push_back(std::move(q));
  return true;
}

int32_t library::message_count() const {
  std::lock_guard lock(queue_lock_);
  return static_cast<int32_t>(queue_.size());
}

int32_t library::take_message(uint64_t* port, ravix_addr_t* address, uint8_t* buffer,
                              int32_t* length, ravix_stamp_t* stamp, uint32_t* ipv4) {
  if (!length || *length < 0 || (*length > 0 && !buffer)) return RAVIX_E_ARGUMENT;
  std::lock_guard lock(queue_lock_);
  if (queue_.empty()) return RAVIX_E_EMPTY;
  queued_message& m = queue_.front();
  const auto size = static_cast<int32_t>(m.data.size());
  if (size > *length) {
    *length = size;
    return RAVIX_E_CAPACITY;
  }
  if (size) std::memcpy(buffer, m.data.data(), m.data.size());
  *length = size;
  if (port) *port = m.port;
  if (address) *address = m.address;
  if (stamp) *stamp = m.stamp;
  if (ipv4) *ipv4 = m.ipv4;
  queue_.pop_front();
  return 0;
}

}  // namespace qardoa::ravix

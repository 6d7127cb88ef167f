#include "devcore/core/tests/fake_net_driver.h"

#include <cstdio>
#include <cstring>

#include "devcore/core/net_ports.h"
#include "devcore/core/packet_intake.h"

namespace qardoa::devcore::test {

namespace {
fake_net_driver* g_current = nullptr;

int32_t init_entry() {
  ++g_current->init_calls;
  return g_current->init_result;
}
void exit_entry() { ++g_current->exit_calls; }
void poll_entry() { ++g_current->poll_calls; }
int32_t conf_entry(const char* const* words) {
  g_current->conf_words.clear();
  for (; *words; ++words) g_current->conf_words.emplace_back(*words);
  return 0;
}
}  // namespace

fake_net_driver* current_fake_net() { return g_current; }

fake_net_driver::fake_net_driver(const char* name) {
  driver_.name = name;
  driver_.init = init_entry;
  driver_.exit = exit_entry;
  driver_.poll = poll_entry;
  driver_.conf = conf_entry;
  driver_.send = send_entry;
  driver_.port_name = port_name_entry;
  g_current = this;
  register_net(&driver_);
}

fake_net_driver::~fake_net_driver() {
  unregister_net(&driver_);
  if (g_current == this) g_current = nullptr;
}

int32_t fake_net_driver::connect(const std::string& peer) {
  auto c = std::make_unique<connection>();
  c->owner = this;
  c->peer = peer;
  std::lock_guard guard(lock_);
  const int32_t port = create_port(&driver_, c.get());
  if (port < 0) return port;
  c->port = port;
  connections_.push_back(std::move(c));
  return port;
}

int32_t fake_net_driver::receive(int32_t port, int32_t type, const std::vector<uint8_t>& bytes) {
  return net_recv(port, type, bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::vector<sent_packet> fake_net_driver::sent() const {
  std::lock_guard guard(lock_);
  return sent_;
}

std::vector<sent_packet> fake_net_driver::take_sent() {
  std::lock_guard guard(lock_);
  return std::move(sent_);
}

bool fake_net_driver::wait_sent(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(lock_);
  return sent_changed_.wait_for(lock, limit, [&] { return sent_.size() >= count; });
}

void fake_net_driver::set_send_result(int32_t result) {
  std::lock_guard guard(lock_);
  send_result_ = result;
}

int32_t fake_net_driver::send_entry(void* priv, int32_t type, const void* data, int32_t length) {
  auto* c = static_cast<connection*>(priv);
  fake_net_driver& self = *c->owner;
  const auto* bytes = static_cast<const uint8_t*>(data);
  {
    std::lock_guard guard(self.lock_);
    if (self.send_result_ != 0) return self.send_result_;
    self.sent_.push_back({c->port, type, std::vector<uint8_t>(bytes, bytes + length)});
  }
  self.sent_changed_.notify_all();
  if (self.after_send) self.after_send(c->port);
  return 0;
}

int32_t fake_net_driver::port_name_entry(void* priv, char* buf, int32_t size, int32_t form) {
  auto* c = static_cast<connection*>(priv);
  if (form != 1 || size <= 0) return -1;
  const int n = std::snprintf(buf, static_cast<std::size_t>(size), "%s", c->peer.c_str());
  return n < size ? n : size - 1;
}

}  // namespace qardoa::devcore::test

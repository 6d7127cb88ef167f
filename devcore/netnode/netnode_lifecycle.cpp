#include "devcore/netnode/netnode_lifecycle.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "devcore/core/conf_text.h"
#include "devcore/core/pconfig_store.h"
#include "devcore/core/rt_clock.h"
#include "devcore/core/runtime_folders.h"
#include "devcore/netnode/device_requests.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/host_reports.h"
#include "devcore/netnode/installation_keys.h"
#include "devcore/netnode/log_formats.h"
#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_processor.h"
#include "devcore/netnode/plugin_state.h"
#include "devcore/netnode/random_bytes.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/status_page.h"
#include "devcore/netnode/supervision_timer.h"
#include "devcore/netnode/table_file.h"
#include "devcore/netnode/traffic_stats.h"
#include "devcore/netnode/update_protocol.h"

namespace qardoa::devcore::netnode {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kInitialBuffers = 256;
constexpr uint32_t kBufferSize = 2048;
constexpr const char* kStoreKeyName = "storekey";
constexpr const char* kMasterKeyName = "masterkey";

// No exception leaves an entry the runtime calls.
template <class Fn>
auto guarded(const char* name, Fn fn, decltype(fn()) failed) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::exception& e) {
    nn_log("%s(): %s\n", name, e.what());
    return failed;
  }
}

int32_t driver_init() { return guarded("netnode_init", [] { return netnode_driver_init(); }, -1); }
void driver_exit() {
  guarded("netnode_exit", [] { return (netnode_driver_exit(), 0); }, 0);
}
void driver_poll() {
  guarded("netnode_poll", [] { return (netnode_poll(), 0); }, 0);
}
int32_t driver_conf(const char* const* words) {
  return guarded("netnode_conf", [words] { return netnode_driver_conf(words); }, -1);
}
int32_t driver_dioc(rcb* request) {
  constexpr int32_t kNotSupported = 144;
  return guarded("netnode_dioc", [request] { return netnode_dioc(request); }, kNotSupported);
}

dev_driver g_descriptor = {"netnode", netnode_device_type, driver_init, driver_exit, driver_poll,
                           driver_conf, driver_dioc, nullptr, 0};

// The transmitter works on the pool, which lives from initialisation on.
// Senders on other threads wake it, so the slot changes under a lock.
std::mutex& transmit_lock() {
  static std::mutex m;
  return m;
}

std::unique_ptr<transmitter>& transmit_thread() {
  static std::unique_ptr<transmitter> t;
  return t;
}

void start_transmitter() {
  auto t = std::make_unique<transmitter>(*buffers());
  t->start();
  std::lock_guard guard(transmit_lock());
  transmit_thread() = std::move(t);
}

void stop_transmitter() {
  std::unique_ptr<transmitter> t;
  {
    std::lock_guard guard(transmit_lock());
    t = std::move(transmit_thread());
  }
  if (t)
    t->stop();
  else
    nn_log("netnode: stop_transmitter(): not running\n");
}

std::unique_ptr<receiver>& receive_thread() {
  static std::unique_ptr<receiver> r;
  return r;
}

struct server_thread_slot {
  std::atomic<bool> run{false};
  std::atomic<bool> ready{false};
  std::thread thread;
};

server_thread_slot& server_thread() {
  static server_thread_slot s;
  return s;
}

std::string data_file(const char* name) { return std::string(get_data_path()) + "/" + name; }

void open_query_socket() {
  plugin_state& s = state();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    if (const int old = s.query_socket.exchange(fd); old >= 0) ::close(old);
  }
  if (s.query_socket >= 0) enumerate_adapters(s.query_socket, s.adapters);
}

void close_query_socket() {
  const int fd = state().query_socket.exchange(-1);
  if (fd >= 0) ::close(fd);
}

// Sixteen random bytes carrying the version bits of a random identifier.
void generate_server_id() {
  nn_log("netnode: generating new server id\n");
  auto& id = state().server_id;
  std::size_t got = 0;
  while (got < id.size()) {
    const ssize_t n = ::getrandom(id.data() + got, id.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  id[7] = static_cast<uint8_t>((id[7] & 0x0F) | 0x40);
  id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);
}

void check_table_file() {
  plugin_state& s = state();
  s.table_path = data_file("netnode.tab");
  const int fd = ::open(s.table_path.c_str(), O_RDONLY | O_CLOEXEC);
  s.table_absent = fd < 0;
  if (fd >= 0) ::close(fd);
  nn_log(s.table_absent ? "netnode: at launch: file '%s' -- absent.\n"
                        : "netnode: at launch: file '%s' -- present.\n",
         s.table_path.c_str());
}

void open_key_store() {
  plugin_state& s = state();
  s.key_store_path = data_file("netnode.db");
  const std::optional<key128> key = read_installation_key(get_conf_path(), kStoreKeyName);
  if (!key) {
    nn_log("netnode: no '%s' in %s/%s: key store closed, devices register again\n",
           kStoreKeyName, get_conf_path(), installation_key_file);
    return;
  }
  nn_log("dbopen(): %d\n", s.keys.open(s.key_store_path, *key));
}

// Factory devices are served only by an installation that holds the master
// key their firmware carries.
void read_master_key() {
  const std::optional<key128> key = read_installation_key(get_conf_path(), kMasterKeyName);
  if (!key)
    nn_log("netnode: no '%s' in %s/%s: factory devices are refused\n", kMasterKeyName,
           get_conf_path(), installation_key_file);
  state().set_master_key(key);
}

void send_candidate_reports() {
  device_table* table = state().table.get();
  if (!table) return;
  table->for_each([](netnode_device& d) {
    if (d.candidate != 0) send_candidate(d);
  });
}

void start_server_thread() {
  server_thread_slot& t = server_thread();
  t.ready = false;
  t.run = true;
  t.thread = std::thread([&t] {
    t.ready = true;
    nn_log("netnode server ready\n");
    run_logged("netnode server", [&t] {
      while (t.run) {
        if (state().candidate_report_requested.exchange(false)) send_candidate_reports();
        std::this_thread::sleep_for(100ms);
      }
    });
    nn_log("netnode server done.\n");
  });
  while (!t.ready) {
    std::this_thread::sleep_for(100ms);
    nn_log("*\n");
  }
}

void stop_server_thread() {
  server_thread_slot& t = server_thread();
  t.run = false;
  if (t.thread.joinable()) t.thread.join();
}

void start_receiver() {
  plugin_state& s = state();
  receiver_context c;
  c.servers = &s.servers;
  c.adapters = &s.adapters;
  c.query_socket = &s.query_socket;
  c.pool = buffers();
  c.rx_queue = &rx_queue();
  c.processor_wake = &processor_wake();
  c.trace_buffers = &s.settings.trace_buffers;
  receive_thread() = std::make_unique<receiver>(c);
  receive_thread()->start();
}

void stop_receiver() {
  if (receive_thread()) receive_thread()->stop();
  receive_thread().reset();
}

}  // namespace

plugin_state& state() {
  static plugin_state s;
  return s;
}

dev_driver& netnode_descriptor() { return g_descriptor; }

void wake_transmitter() {
  std::lock_guard guard(transmit_lock());
  if (transmit_thread()) transmit_thread()->wake();
}

bool server_thread_running() { return server_thread().thread.joinable(); }

int32_t netnode_initialize() {
  plugin_state& s = state();
  s.settings_path = data_file("netnode.dat");
  init_buffers(kInitialBuffers, kBufferSize);
  s.table = std::make_unique<device_table>(device_pool_size);
  const int32_t type = get_pconfig_int(s.settings_path.c_str(), "patch", "type", 0);
  if (type != 0) {
    g_descriptor.type = type;
    set_report_type_word(static_cast<int16_t>(type));
    nn_log("netnode type patched to %d\n", type);
  }
  const int32_t r = register_dev(&g_descriptor);
  if (r < 0) {
    nn_log("netnode: could not register dev (%i)\n", r);
    // The loader unloads a plug-in that refuses; its memory goes now.
    s.table.reset();
    destroy_buffers();
    return r;
  }
  nn_log("netnode: register_dev() ok.\n");
  init_updates();
  return 0;
}

void netnode_terminate() {
  // A host that unloads without stopping the driver must not leave its
  // threads working on the pool freed below.
  if (state().started) netnode_driver_exit();
  end_file_store();
  unregister_dev(&g_descriptor);
  state().table.reset();
  destroy_buffers();
}

int32_t netnode_driver_conf(const char* const* words) {
  return apply_options(state().settings, words);
}

int32_t netnode_driver_init() {
  plugin_state& s = state();
  seed_random_bytes();
  open_query_socket();
  generate_server_id();
  check_table_file();

  nn_log("netnode reading config\n");
  s.servers.clear();
  config_context context;
  context.settings = &s.settings;
  context.servers = &s.servers;
  context.adapters = &s.adapters;
  ravix_read_config("netnode", netnode_config_line, &context, 0);
  if (s.servers.count == 0) {
    nn_log("netnode: NO SERVERS IN CONFIG\n");
    return -1;
  }
  nn_log("netnode: %u SERVERS IN CONFIG\n", static_cast<unsigned>(s.servers.count));
  if (context.http_port != 0) start_status_page(context.http_port);
  nn_log("netnode: maxreq = %d\n", s.settings.maxreq);

  open_key_store();
  read_master_key();
  create_supervision_timer();
  start_command_thread();
  start_transmitter();
  start_packet_processor();
  create_statistics_timer();
  start_netnode();
  s.started = true;
  return 0;
}

void start_netnode() {
  plugin_state& s = state();
  if (load_table_file(s.table_path) != 0) nn_log("netnode: continued w/o a table.\n");
  if (s.running) {
    nn_log("netnode: start_netnode(): already running.\n");
  } else {
    if (s.servers.count == 1)
      nn_log("netnode: starting server\n");
    else
      nn_log("netnode: starting %u servers\n", static_cast<unsigned>(s.servers.count));
    for (int i = 0; i < s.servers.count; ++i) {
      if (open_server_socket(*s.servers.at(i), true) != 0)
        nn_log("netnode: cannot initialize server #%d\n", i + 1);
    }
    start_receiver();
    start_server_thread();
    if (s.table_absent && s.table && s.table->count() > 0) {
      nn_log("netnode: availability timer launched.\n");
      arm_availability_timer();
    }
    s.running = true;
  }
  for (int i = 0; i < s.servers.count; ++i) {
    netnode_server& server = *s.servers.at(i);
    nn_log("netnode: serinp_init(%d)\n", i + 1);
    server.state = 1;
    server.last_activity = wall_now().seconds;
    server.report_pending = 1;
    // The idle check of the supervision timer counts from here, not from 1970.
    server.last_rx = now_ms();
  }
}

void stop_netnode() {
  plugin_state& s = state();
  s.running = false;
  stop_server_thread();
  stop_receiver();
  for (int i = 0; i < s.servers.count; ++i) close_server_socket(*s.servers.at(i));
  device_table* table = s.table.get();
  if (!table) return;
  table->busy().fetch_add(1);
  nn_log("netnode: device table cleanup (%d)\n", table->count());
  table->remove_all();
  nn_log("free device blocks: %d out of %d\n", table->free_blocks(),
         static_cast<int>(table->capacity()));
  table->busy().fetch_sub(1);
  nn_log("delete_devices(): ok\n");
}

void netnode_driver_exit() {
  plugin_state& s = state();
  // Cleared first: device requests that come during the stop are refused.
  if (s.started.exchange(false)) {
    delete_supervision_timer();
    delete_statistics_timer();
    stop_netnode();
    stop_command_thread();
    // The devices are gone: what still waits for one is answered so.
    end_request_lists(code_device_unknown);
    stop_transmitter();
    stop_packet_processor();
    stop_status_page();
    s.keys.close();
    s.servers.clear();
  }
  close_query_socket();
}

int32_t netnode_reset() {
  plugin_state& s = state();
  if (s.settings.resets_disabled) {
    nn_log("netnode: reset cmd ignored.\n");
    return -1;
  }
  nn_log("netnode: reset cmd executing\n");
  if (s.running) stop_netnode();
  start_netnode();
  return 0;
}

void reset_netnode_state() {
  plugin_state& s = state();
  s.settings.reset();
  s.servers.clear();
  s.adapters.count = 0;
  s.keys.close();
  s.set_master_key(std::nullopt);
  // Pending requests are answered before their records go.
  if (s.table) s.table->remove_all();
  reset_request_lists();
  reset_supervision_state();
  s.table.reset();
  s.started = false;
  s.running = false;
  s.table_absent = false;
  s.table_updating = false;
  s.availability_armed = false;
  s.candidate_report_requested = false;
  g_descriptor.type = netnode_device_type;
  g_descriptor.flags = 0;
  set_report_type_word(netnode_device_type);
}

}  // namespace qardoa::devcore::netnode

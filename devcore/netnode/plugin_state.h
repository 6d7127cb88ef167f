#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "devcore/netnode/device_record.h"
#include "devcore/netnode/key_store.h"
#include "devcore/netnode/netnode_config.h"
#include "devcore/netnode/udp_servers.h"

// The process-wide state of one loaded plug-in.
namespace qardoa::devcore::netnode {

class device_table;

struct plugin_state {
  netnode_settings settings;
  server_list servers;
  adapter_list adapters;
  std::atomic<int> query_socket{-1};  // kept open for interface flag queries
  key_store keys;
  std::unique_ptr<device_table> table;
  std::array<uint8_t, 16> server_id{};

  std::string settings_path;  // <data>/netnode.dat
  std::string table_path;     // <data>/netnode.tab
  std::string key_store_path; // <data>/netnode.db

  std::atomic<bool> started{false};
  std::atomic<bool> running{false};  // the servers
  bool table_absent = false;
  std::atomic<bool> table_updating{false};  // while the table file is applied
  std::atomic<bool> availability_armed{false};
  std::atomic<int64_t> availability_since{0};  // seconds
  std::atomic<bool> candidate_report_requested{false};
  std::recursive_mutex request_lock;

  // The installation's master key, from which factory keys come; none when
  // the key file holds no "masterkey" entry.
  std::optional<key16> master_key() const {
    std::lock_guard guard(master_lock_);
    return master_;
  }
  void set_master_key(std::optional<key16> key) {
    std::lock_guard guard(master_lock_);
    master_ = key;
  }

 private:
  mutable std::mutex master_lock_;
  std::optional<key16> master_;
};

plugin_state& state();

}  // namespace qardoa::devcore::netnode

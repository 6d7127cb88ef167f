#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "devcore/netnode/device_record.h"

// The devices the plug-in serves: a fixed pool of records and the table of
// the records in use, kept strictly ascending by id for binary search. Table
// changes are made under the table's recursive lock.
namespace qardoa::devcore::netnode {

struct pkt_buf;

constexpr std::size_t device_pool_size = 100000;

enum device_change : int32_t {
  device_added = -1,
  device_unchanged = 0,
  device_period_changed = 1,
  device_key_changed = 2,
  device_hwaddr_changed = 4,
};

// Filter of next_matching: kind 0 any, 1 candidates, 2 table devices;
// session 0 any, 1 in session, 2 not in session.
struct device_filter {
  uint8_t kind = 0;
  uint8_t session = 0;
};

class device_table {
 public:
  // One allocation of capacity records, chained into the free list; when it
  // fails the free list stays empty and every add is refused.
  explicit device_table(std::size_t capacity = device_pool_size);

  std::recursive_mutex& lock() { return lock_; }
  std::atomic<int>& busy() { return busy_; }
  std::size_t capacity() const { return capacity_; }
  int count() const;
  int free_blocks() const;

  int64_t find_index(uint64_t id) const;  // -1 when absent
  netnode_device* find(uint64_t id) const;
  netnode_device* at(int64_t index) const;
  int32_t remove_at(int64_t index);       // 0; -1 for an index outside the table
  void for_each(const std::function<void(netnode_device&)>& fn);
  netnode_device* next_matching(uint64_t after_id, device_filter filter) const;

  // device_change: -1 added; else the sum of the change bits. -2 when the
  // device is new and the pool has no free block.
  int32_t add_or_update(uint64_t id, const key16& key, uint64_t period, const uint8_t* hwaddr);
  // Ends the record's requests and returns the block to the pool.
  void release(netnode_device* device);
  // Removes and releases every candidate; their number.
  uint32_t remove_candidates();
  // Removes every device, last first (plug-in stop); the count removed.
  int remove_all();

 private:
  int64_t index_locked(uint64_t id) const;
  netnode_device* take_block();
  void initialise(netnode_device& d, uint64_t id, const key16& key, uint64_t period,
                  const uint8_t* hwaddr);

  mutable std::recursive_mutex lock_;
  std::atomic<int> busy_{0};
  std::size_t capacity_ = 0;
  std::unique_ptr<netnode_device[]> blocks_;
  netnode_device* free_head_ = nullptr;
  std::vector<netnode_device*> table_;
};

// State changes of one device.
void session_start(netnode_device& device);
void session_end(netnode_device& device, int32_t code);
// 1 when the peer address or port changed, else 0.
int32_t address_change(netnode_device& device, const pkt_buf& packet);
void serial_change_report(netnode_device& device);

// The millisecond clock of the plug-in: wall-clock milliseconds since 1970.
uint64_t now_ms();

}  // namespace qardoa::devcore::netnode

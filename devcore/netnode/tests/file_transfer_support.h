#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devcore/netnode/tests/device_simulator.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode::test {

// A plug-in with a host, a UDP server record, the file store started and a
// data folder of its own; devices are simulated.
class file_transfer_test : public netnode_host_test {
 protected:
  file_transfer_test();
  ~file_transfer_test() override;

  // A device of the table that registered and opened a session.
  device_simulator in_session(uint32_t id);

  // A request through mx 97, zero-filled to a block of the capacity (at
  // least its length); the answer, cut to its length. Empty when none.
  bytes xfile(const bytes& request, std::size_t capacity = 0);
  // The bodies of the file notices (report 18, notice form) the host got.
  struct notice {
    uint32_t device;
    bytes body;
  };
  std::vector<notice> notices();

  temp_dir dir_;
  netnode_server* server_ = nullptr;
};

constexpr uint16_t packet_type_xfile_frame = 129;

bytes xrequest(uint16_t type, uint32_t id, uint32_t w8 = 0, uint32_t w12 = 0, const bytes& tail = {},
               uint16_t w2 = 0);
// A create_file request for the content.
bytes create_request(uint32_t device, const bytes& content, const std::string& name = "fw/image.bin",
                     uint32_t flags = 0);
bytes md5_of(const bytes& content);
uint16_t u16(const bytes& b, std::size_t at);
uint32_t u32(const bytes& b, std::size_t at);
int16_t status_of(const bytes& answer);
bytes le32(uint32_t v);
bytes cat(bytes a, const bytes& b);
// An update message: type, status, file id, word 8, word 12, word 16, data.
bytes umsg(uint16_t type, uint16_t status, uint32_t file_id, uint32_t w8 = 0, uint32_t w12 = 0,
           uint32_t w16 = 0, const bytes& data = {});
bytes content_of(std::size_t size, uint8_t seed = 1);

}  // namespace qardoa::devcore::netnode::test

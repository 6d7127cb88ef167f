#include "devcore/netnode/tests/file_transfer_support.h"

#include <openssl/evp.h>

#include <cstring>

#include "devcore/core/host_symbols.h"
#include "devcore/core/mx_table.h"
#include "devcore/core/pconfig_store.h"
#include "devcore/netnode/file_store.h"
#include "devcore/netnode/supervision_timer.h"
#include "devcore/netnode/udp_servers.h"

namespace qardoa::devcore::netnode::test {

file_transfer_test::file_transfer_test() {
  reset_pconfig_store();
  std::snprintf(data_path, sizeof data_path, "%s", dir_.path().c_str());
  std::snprintf(run_path, sizeof run_path, "%s", dir_.path().c_str());
  server_list& list = state().servers;
  list.slots[0] = std::make_unique<netnode_server>();
  list.count = 1;
  server_ = list.at(0);
  supervision_expiry();
  init_updates();
}

file_transfer_test::~file_transfer_test() {
  end_file_store();
  reset_pconfig_store();
}

device_simulator file_transfer_test::in_session(uint32_t id) {
  EXPECT_EQ(table().add_or_update(id, key_of(static_cast<uint8_t>(id)), 0, nullptr), device_added);
  device_simulator d(id, key_of(static_cast<uint8_t>(id)), server_);
  EXPECT_EQ(d.register_with().size(), 1u);
  EXPECT_EQ(d.open_session().size(), 1u);
  take_host();
  return d;
}

bytes file_transfer_test::xfile(const bytes& request, std::size_t capacity) {
  bytes block = request;
  block.resize(std::max(capacity, request.size()));
  const int32_t n = invoke_mx(mx_xfile, block.data(), static_cast<int32_t>(block.size()));
  if (n < 0) return {};
  block.resize(static_cast<std::size_t>(n));
  return block;
}

std::vector<file_transfer_test::notice> file_transfer_test::notices() {
  std::vector<notice> out;
  for (const bytes& r : take_host().reports)
    if (r.size() >= 8 && r[0] == 0x12 && r[5] == 0xFF && r[6] == 0 && r[7] == 0x31)
      out.push_back({u32(r, 1), bytes(r.begin() + 8, r.end())});
  return out;
}

bytes xrequest(uint16_t type, uint32_t id, uint32_t w8, uint32_t w12, const bytes& tail, uint16_t w2) {
  bytes b(16);
  b[0] = static_cast<uint8_t>(type);
  b[1] = static_cast<uint8_t>(type >> 8);
  b[2] = static_cast<uint8_t>(w2);
  b[3] = static_cast<uint8_t>(w2 >> 8);
  for (int i = 0; i < 4; ++i) {
    b[4 + i] = static_cast<uint8_t>(id >> (8 * i));
    b[8 + i] = static_cast<uint8_t>(w8 >> (8 * i));
    b[12 + i] = static_cast<uint8_t>(w12 >> (8 * i));
  }
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

bytes md5_of(const bytes& content) {
  bytes md(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  EVP_Digest(content.data(), content.size(), md.data(), &n, EVP_md5(), nullptr);
  md.resize(n);
  return md;
}

bytes create_request(uint32_t device, const bytes& content, const std::string& name, uint32_t flags) {
  bytes tail = md5_of(content);
  tail.insert(tail.end(), name.begin(), name.end());
  tail.push_back(0);
  return xrequest(2, device, flags, static_cast<uint32_t>(content.size()), tail);
}

uint16_t u16(const bytes& b, std::size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }
uint32_t u32(const bytes& b, std::size_t at) {
  return static_cast<uint32_t>(u16(b, at)) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}
int16_t status_of(const bytes& answer) { return static_cast<int16_t>(u16(answer, 2)); }
bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
bytes cat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bytes umsg(uint16_t type, uint16_t status, uint32_t file_id, uint32_t w8, uint32_t w12, uint32_t w16,
           const bytes& data) {
  bytes m = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(status),
             static_cast<uint8_t>(status >> 8)};
  m = cat(cat(cat(cat(m, le32(file_id)), le32(w8)), le32(w12)), le32(w16));
  return cat(m, data);
}

bytes content_of(std::size_t size, uint8_t seed) {
  bytes b(size);
  uint32_t x = seed;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

}  // namespace qardoa::devcore::netnode::test

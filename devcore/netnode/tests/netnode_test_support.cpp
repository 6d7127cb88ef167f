#include "devcore/netnode/tests/netnode_test_support.h"

#include <sys/stat.h>

#include "devcore/netnode/netnode_lifecycle.h"
#include "devcore/netnode/random_bytes.h"

namespace qardoa::devcore::netnode::test {

netnode_test::netnode_test(std::size_t pool) {
  devcore::test::reset_runtime();
  reset_netnode_state();
  state().table = std::make_unique<device_table>(pool);
  seed_random_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
}

netnode_test::~netnode_test() {
  reset_netnode_state();
  devcore::test::reset_runtime();
}

std::vector<std::string> netnode_test::lines_with(const std::string& part) const {
  std::vector<std::string> out;
  for (const std::string& line : log_.lines())
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

void write_key_file(const std::string& folder, const std::string& text, unsigned mode) {
  const std::string path = folder + "/netnode.keys";
  devcore::test::write_file(path, text);
  ::chmod(path.c_str(), mode);
}

key16 key_of(uint8_t first) {
  key16 k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(first + i);
  return k;
}

}  // namespace qardoa::devcore::netnode::test

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devcore/core/tests/test_support.h"
#include "devcore/netnode/device_table.h"
#include "devcore/netnode/plugin_state.h"

namespace qardoa::devcore::netnode::test {

using devcore::test::log_capture;
using devcore::test::temp_dir;

// A freshly loaded plug-in with a small device pool, a log in a fresh folder
// and a generator with a known state.
class netnode_test : public ::testing::Test {
 protected:
  explicit netnode_test(std::size_t pool = 64);
  ~netnode_test() override;

  device_table& table() { return *state().table; }
  // The log lines (without their time prefixes) that contain the part.
  std::vector<std::string> lines_with(const std::string& part) const;

  log_capture log_;
};

// A key file with the entry, mode 0600 unless told.
void write_key_file(const std::string& folder, const std::string& text, unsigned mode = 0600);

key16 key_of(uint8_t first);

}  // namespace qardoa::devcore::netnode::test

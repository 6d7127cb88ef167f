// A connection server for the tests of dw.so, ravixup.so and their callers: devhost with the
// netnode plug-in, its TCP transport and netnode's UDP server on free ports of 127.0.0.1.
#pragma once

#include <cstdint>
#include <string>

#include "framework/testing/child_process.h"

namespace qardoa::ravix::test {

// Its configuration folder holds the runtime's own "dw.conf".
class netnode_runtime {
 public:
  netnode_runtime();
  ~netnode_runtime();
  netnode_runtime(const netnode_runtime&) = delete;
  netnode_runtime& operator=(const netnode_runtime&) = delete;

  // Starts devhost and waits until netnode runs and the transport listens.
  bool start();
  uint16_t tcp_port() const { return tcp_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(tcp_); }
  const std::string& conf_folder() const { return conf_; }
  std::string log() const;

 private:
  std::string dir_, conf_;
  uint16_t tcp_ = 0;
  qardoa::test::ChildProcess child_;
};

}  // namespace qardoa::ravix::test

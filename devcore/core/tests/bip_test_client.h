#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/frame_receiver.h"

namespace qardoa::devcore::test {

struct bip_frame {
  bip::frame_header header;
  std::vector<uint8_t> payload;
};

// A peer of the bip transport on 127.0.0.1: real socket, the shared frame
// codec and ciphers, numbers checked in both directions.
class bip_test_client {
 public:
  // receive_buffer: the socket's receive buffer in bytes, 0 for the system's.
  bip_test_client(uint16_t port, bip::cipher_id method, const std::string& key_base64 = "",
                  int receive_buffer = 0);
  ~bip_test_client();
  bip_test_client(const bip_test_client&) = delete;
  bip_test_client& operator=(const bip_test_client&) = delete;

  bool connected() const { return fd_ >= 0; }
  // One frame of the packet; false when it could not be framed or sent whole.
  bool send(uint16_t type, const std::vector<uint8_t>& payload);
  // The frames of several packets in one write.
  bool send_together(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& packets);
  bool send_raw(const std::vector<uint8_t>& bytes);
  bip::frame_counters& send_counters() { return send_; }

  // The next frame (keep-alives skipped unless asked for); none when the limit
  // passed, the server closed the connection or a frame was out of order.
  std::optional<bip_frame> next(std::chrono::milliseconds limit = std::chrono::seconds(30),
                                bool keepalives = false);
  // True once the server has closed the connection (frames before are dropped).
  bool wait_closed(std::chrono::milliseconds limit = std::chrono::seconds(30));
  bool out_of_order() const { return out_of_order_; }
  uint16_t local_port() const;
  void close();

 private:
  bool read_some(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  bool peer_closed_ = false;
  bool out_of_order_ = false;
  std::unique_ptr<bip::cipher_method> cipher_;
  std::unique_ptr<bip::frame_receiver> rx_;
  bip::frame_counters send_;
};

}  // namespace qardoa::devcore::test

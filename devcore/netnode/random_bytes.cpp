#include "devcore/netnode/random_bytes.h"

#include <sys/random.h>

#include <algorithm>
#include <mutex>

namespace qardoa::devcore::netnode {
namespace {

struct generator {
  std::mutex lock;
  random_state state{};
};

generator& shared_generator() {
  static generator g;
  return g;
}

bool all_zero(const random_state& s) {
  return std::all_of(s.begin(), s.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

uint8_t random_step(random_state& s) {
  uint8_t b = static_cast<uint8_t>(((s[7] << 1) | (s[8] >> 7)) & 0xFF);
  b ^= s[3];
  for (std::size_t i = s.size() - 1; i > 0; --i) s[i] = s[i - 1];
  s[0] = b;
  return b;
}

void seed_random_bytes() {
  random_state seed{};
  std::size_t got = 0;
  while (got < seed.size()) {
    const ssize_t n = ::getrandom(seed.data() + got, seed.size() - got, 0);
    if (n <= 0) continue;  // interrupted; the kernel's pool is ready after boot
    got += static_cast<std::size_t>(n);
  }
  if (all_zero(seed)) seed[8] = 0x5A;
  seed_random_bytes(seed);
}

void seed_random_bytes(const random_state& state) {
  generator& g = shared_generator();
  std::lock_guard guard(g.lock);
  g.state = state;
}

uint8_t random_byte() {
  generator& g = shared_generator();
  std::lock_guard guard(g.lock);
  return random_step(g.state);
}

}  // namespace qardoa::devcore::netnode

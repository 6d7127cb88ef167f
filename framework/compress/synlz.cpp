#include "framework/compress/synlz.h"

#include <array>
#include <cstring>

namespace qardoa::synlz {
namespace {

constexpr std::size_t kHashSize = 4096;
constexpr std::size_t kMaxMatch = 255 + 16;  // longest match tail after the first two bytes
constexpr std::size_t kMatchGuard = 6 + 5;   // no match search this close to the end
// A match token of three bytes yields at most 2 + kMaxMatch bytes: no block can
// expand by more than this factor.
constexpr std::size_t kMaxExpansion = (2 + kMaxMatch) / 3 + 1;

std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Only the three low bytes take part in the hash and in the match test.
std::uint32_t Prefix3(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}

std::uint32_t Hash(std::uint32_t v) { return ((v >> 12) ^ v) & (kHashSize - 1); }

[[noreturn]] void Damaged(const char* what) {
  throw ESynLzError(std::string("SynLZ block damaged: ") + what);
}

}  // namespace

std::size_t CompressBound(std::size_t Size) { return Size + Size / 8 + 16; }

std::size_t Compress1(const std::uint8_t* Src, std::size_t Size, std::uint8_t* Dest) {
  std::uint8_t* d = Dest;
  if (Size >= 0x8000) {
    Put16(d, 0x8000 | (Size & 0x7FFF));
    Put16(d + 2, static_cast<std::uint32_t>(Size >> 15));
    d += 4;
  } else {
    Put16(d, static_cast<std::uint32_t>(Size));
    if (Size == 0) return 2;
    d += 2;
  }

  std::uint32_t cw = 0;
  std::uint32_t cwbit = 1;
  std::uint8_t* cwpoint = d;
  Put32(d, 0);
  d += 4;
  auto next_bit = [&] {
    if (cwbit < 0x80000000u) {
      cwbit <<= 1;
      return;
    }
    Put32(cwpoint, cw);
    cwpoint = d;
    Put32(d, 0);
    d += 4;
    cwbit = 1;
    cw = 0;
  };

  std::array<std::int64_t, kHashSize> offset;
  offset.fill(-1);
  std::array<std::uint32_t, kHashSize> cache{};
  std::size_t s = 0;
  if (Size >= kMatchGuard) {
    const std::size_t end_match = Size - kMatchGuard;
    while (s <= end_match) {
      const std::uint32_t v = Prefix3(Src + s);
      std::uint32_t h = Hash(v);
      const std::int64_t o = offset[h];
      offset[h] = static_cast<std::int64_t>(s);
      const std::uint32_t cached = v ^ cache[h];
      cache[h] = v;
      if (cached == 0 && o >= 0 && static_cast<std::int64_t>(s) - o > 2) {
        cw |= cwbit;
        s += 2;
        const std::size_t op = static_cast<std::size_t>(o) + 2;
        std::size_t t = 1;
        std::size_t tmax = Size - s - 1;
        if (tmax > kMaxMatch) tmax = kMaxMatch;
        while (t < tmax && Src[op + t] == Src[s + t]) ++t;
        s += t;
        h <<= 4;
        if (t <= 15) {
          Put16(d, static_cast<std::uint32_t>(t) | h);
          d += 2;
        } else {
          Put16(d, h);
          d[2] = static_cast<std::uint8_t>(t - 16);
          d += 3;
        }
      } else {
        *d++ = Src[s++];
      }
      next_bit();
    }
  }
  while (s < Size) {
    *d++ = Src[s++];
    next_bit();
  }
  Put32(cwpoint, cw);
  return static_cast<std::size_t>(d - Dest);
}

std::size_t DecompressedSize(const std::uint8_t* Block, std::size_t BlockLen) {
  if (BlockLen < 2) Damaged("no header");
  const std::uint16_t w = Get16(Block);
  if ((w & 0x8000) == 0) return w;
  if (BlockLen < 4) Damaged("no header");
  return (static_cast<std::size_t>(w) & 0x7FFF) | (static_cast<std::size_t>(Get16(Block + 2)) << 15);
}

std::vector<std::uint8_t> Decompress1(const std::uint8_t* Block, std::size_t BlockLen) {
  const std::size_t size = DecompressedSize(Block, BlockLen);
  if (size == 0) return {};
  if (size / kMaxExpansion > BlockLen) Damaged("stated size out of reach");
  std::size_t s = size >= 0x8000 ? 4 : 2;

  std::vector<std::uint8_t> out(size);
  std::uint8_t* const dst = out.data();
  std::array<std::int64_t, kHashSize> offset;
  offset.fill(-1);
  std::size_t d = 0;
  std::int64_t last_hashed = -1;
  auto hash_at = [&](std::int64_t pos) {
    offset[Hash(Prefix3(dst + pos))] = pos;
  };

  for (;;) {
    if (BlockLen - s < 4) Damaged("control word cut");
    std::uint32_t cw = Get32(Block + s);
    s += 4;
    if (s >= BlockLen) break;
    bool at_end = false;
    for (int bit = 0; bit < 32 && !at_end; ++bit, cw >>= 1) {
      if ((cw & 1) == 0) {
        if (d >= size) Damaged("data beyond the stated size");
        dst[d++] = Block[s++];
        if (s >= BlockLen) {
          at_end = true;
          break;
        }
        if (last_hashed < static_cast<std::int64_t>(d) - 3) hash_at(++last_hashed);
        continue;
      }
      if (BlockLen - s < 2) Damaged("match token cut");
      std::uint32_t h = Get16(Block + s);
      s += 2;
      std::size_t t = (h & 15) + 2;
      h >>= 4;
      if (t == 2) {
        if (s >= BlockLen) Damaged("match length cut");
        t = static_cast<std::size_t>(Block[s++]) + 18;
      }
      const std::int64_t o = offset[h];
      if (o < 0) Damaged("match before any data");
      if (t > size - d) Damaged("match beyond the stated size");
      const std::size_t from = static_cast<std::size_t>(o);
      if (d - from < t) {
        for (std::size_t i = 0; i < t; ++i) dst[d + i] = dst[from + i];
      } else {
        std::memcpy(dst + d, dst + from, t);
      }
      if (s >= BlockLen) {
        d += t;
        at_end = true;
        break;
      }
      while (last_hashed < static_cast<std::int64_t>(d)) hash_at(++last_hashed);
      d += t;
      last_hashed = static_cast<std::int64_t>(d) - 1;
    }
    if (at_end) break;
  }
  if (d != size) Damaged("shorter than the stated size");
  return out;
}

}  // namespace qardoa::synlz

#include "kernel/globals/checksums.h"

#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "framework/text/conversions.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

constexpr std::array<std::uint8_t, 256> kPearson = {
    0x62, 0x06, 0x55, 0x96, 0x24, 0x17, 0x70, 0xA4, 0x87, 0xCF, 0xA9, 0x05,
    0x1A, 0x40, 0xA5, 0xDB, 0x3D, 0x14, 0x44, 0x59, 0x82, 0x3F, 0x34, 0x66,
    0x18, 0xE5, 0x84, 0xF5, 0x50, 0xD8, 0xC3, 0x73, 0x5A, 0xA8, 0x9C, 0xCB,
    0xB1, 0x78, 0x02, 0xBE, 0xBC, 0x07, 0x64, 0xB9, 0xAE, 0xF3, 0xA2, 0x0A,
    0xED, 0x12, 0xFD, 0xE1, 0x08, 0xD0, 0xAC, 0xF4, 0xFF, 0x7E, 0x65, 0x4F,
    0x91, 0xEB, 0xE4, 0x79, 0x7B, 0xFB, 0x43, 0xFA, 0xA1, 0x00, 0x6B, 0x61,
    0xF1, 0x6F, 0xB5, 0x52, 0xF9, 0x21, 0x45, 0x37, 0x3B, 0x99, 0x1D, 0x09,
    0xD5, 0xA7, 0x54, 0x5D, 0x1E, 0x2E, 0x5E, 0x4B, 0x97, 0x72, 0x49, 0xDE,
    0xC5, 0x60, 0xD2, 0x2D, 0x10, 0xE3, 0xF8, 0xCA, 0x33, 0x98, 0xFC, 0x7D,
    0x51, 0xCE, 0xD7, 0xBA, 0x27, 0x9E, 0xB2, 0xBB, 0x83, 0x88, 0x01, 0x31,
    0x32, 0x11, 0x8D, 0x5B, 0x2F, 0x81, 0x3C, 0x63, 0x9A, 0x23, 0x56, 0xAB,
    0x69, 0x22, 0x26, 0xC8, 0x93, 0x3A, 0x4D, 0x76, 0xAD, 0xF6, 0x4C, 0xFE,
    0x85, 0xE8, 0xC4, 0x90, 0xC6, 0x7C, 0x35, 0x04, 0x6C, 0x4A, 0xDF, 0xEA,
    0x86, 0xE6, 0x9D, 0x8B, 0xBD, 0xCD, 0xC7, 0x80, 0xB0, 0x13, 0xD3, 0xEC,
    0x7F, 0xC0, 0xE7, 0x46, 0xE9, 0x58, 0x92, 0x2C, 0xB7, 0xC9, 0x16, 0x53,
    0x0D, 0xD6, 0x74, 0x6D, 0x9F, 0x20, 0x5F, 0xE2, 0x8C, 0xDC, 0x39, 0x0C,
    0xDD, 0x1F, 0xD1, 0xB6, 0x8F, 0x5C, 0x95, 0xB8, 0x94, 0x3E, 0x71, 0x41,
    0x25, 0x1B, 0x6A, 0xA6, 0x03, 0x0E, 0xCC, 0x48, 0x15, 0x29, 0x38, 0x42,
    0x1C, 0xC1, 0x28, 0xD9, 0x19, 0x36, 0xB3, 0x75, 0xEE, 0x57, 0xF0, 0x9B,
    0xB4, 0xAA, 0xF2, 0xD4, 0xBF, 0xA3, 0x4E, 0xDA, 0x89, 0xC2, 0xAF, 0x6E,
    0x2B, 0x77, 0xE0, 0x47, 0x7A, 0x8E, 0x2A, 0xA0, 0x68, 0x30, 0xF7, 0x67,
    0x0F, 0x0B, 0x8A, 0xEF,
};

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();

std::string HexWord(std::uint32_t Word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, Word >>= 4) text[static_cast<std::size_t>(i)] = kDigits[Word & 0xF];
  return text;
}

// The photo digest's state and block step: SHA-1 with shifts where SHA-1 rotates.
struct TPhotoDigest {
  std::array<std::uint32_t, 5> H = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

  void Block(const std::uint8_t* Bytes) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
      w[t] = (static_cast<std::uint32_t>(Bytes[4 * t]) << 24) |
             (static_cast<std::uint32_t>(Bytes[4 * t + 1]) << 16) |
             (static_cast<std::uint32_t>(Bytes[4 * t + 2]) << 8) | Bytes[4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = (w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16]) << 1;
    std::uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f = 0;
      std::uint32_t k = 0;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t temp = (a << 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = b << 30;
      b = a;
      a = temp;
    }
    H[0] += a;
    H[1] += b;
    H[2] += c;
    H[3] += d;
    H[4] += e;
  }

  // A last, shorter piece padded as SHA-1 pads, with the bit length of the whole stream.
  void PaddedPiece(const std::uint8_t* Bytes, std::size_t Count, std::uint64_t TotalBytes) {
    std::size_t padded = (Count + 1 + 63) / 64 * 64;
    if (Count % 64 >= 56) padded += 64;
    std::vector<std::uint8_t> piece(padded, 0);
    std::copy_n(Bytes, Count, piece.begin());
    piece[Count] = 0x80;
    const auto bits = static_cast<std::uint32_t>(TotalBytes * 8);
    for (int i = 0; i < 4; ++i) piece[padded - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < padded; at += 64) Block(piece.data() + at);
  }

  std::string Text() const {
    std::string text;
    for (std::size_t i = 0; i < H.size(); ++i) {
      if (i > 0) text += ' ';
      text += HexWord(H[i]);
    }
    return text;
  }
};

std::mutex gKeyLock;
std::optional<std::array<std::uint32_t, 4>> gDefaultKey;

// The key words: 32 hex digits, or the default key in reverse storage order.
std::array<std::uint32_t, 4> CipherKey(std::string_view KeyText) {
  if (KeyText.empty()) {
    std::lock_guard lock(gKeyLock);
    if (!gDefaultKey) throw std::runtime_error("no cipher key is configured");
    const auto& stored = *gDefaultKey;
    return {stored[3], stored[2], stored[1], stored[0]};
  }
  if (KeyText.size() != 32 || !isHex(KeyText, true))
    throw std::invalid_argument("the key is not 32 hexadecimal digits");
  std::array<std::uint32_t, 4> key{};
  for (std::size_t i = 0; i < 4; ++i)
    key[i] = static_cast<std::uint32_t>(HexToInt(KeyText.substr(8 * i, 8)));
  return key;
}

std::uint32_t LoadLe32(const std::uint8_t* At) {
  return static_cast<std::uint32_t>(At[0]) | (static_cast<std::uint32_t>(At[1]) << 8) |
         (static_cast<std::uint32_t>(At[2]) << 16) | (static_cast<std::uint32_t>(At[3]) << 24);
}

void StoreLe32(std::uint8_t* At, std::uint32_t Value) {
  for (int i = 0; i < 4; ++i) At[i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

void Xtea(std::array<std::uint8_t, 8>& Block, const std::array<std::uint32_t, 4>& Key,
          bool Encipher) {
  constexpr std::uint32_t kDelta = 0x9E3779B9;
  std::uint32_t v0 = LoadLe32(Block.data());
  std::uint32_t v1 = LoadLe32(Block.data() + 4);
  if (Encipher) {
    std::uint32_t sum = 0;
    for (int i = 0; i < 32; ++i) {
      v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + Key[sum & 3]);
      sum += kDelta;
      v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + Key[(sum >> 11) & 3]);
    }
  } else {
    std::uint32_t sum = kDelta * 32;
    for (int i = 0; i < 32; ++i) {
      v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + Key[(sum >> 11) & 3]);
      sum -= kDelta;
      v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + Key[sum & 3]);
    }
  }
  StoreLe32(Block.data(), v0);
  StoreLe32(Block.data() + 4, v1);
}

// Random padding '!'..'4' from the system's random source.
char PaddingChar(std::random_device& Source) {
  std::uniform_int_distribution<int> pick(0x21, 0x34);
  return static_cast<char>(pick(Source));
}

std::string CodePageBytes(std::string_view Text) {
  std::string bytes;
  TryStrToCodepage(Text, bytes, false);
  return bytes;
}

std::string FromCodePage(const std::uint8_t* Bytes, std::size_t Count) {
  return CodepageToStr(std::string_view(reinterpret_cast<const char*>(Bytes), Count), false);
}

bool HoldsHash(const std::array<std::uint8_t, 8>& Block) {
  return std::find(Block.begin(), Block.end(), 0x23) != Block.end();
}

}  // namespace

std::uint8_t Crc8MaximByte(std::uint8_t DataByte, std::uint8_t Crc) noexcept {
  std::uint8_t x = Crc ^ DataByte;
  for (int i = 0; i < 8; ++i) x = (x & 1) != 0 ? static_cast<std::uint8_t>((x >> 1) ^ 0x8C) : x >> 1;
  return x;
}

std::uint8_t Crc8Maxim(TByteSpan Buf) noexcept {
  std::uint8_t crc = 0;
  for (const std::uint8_t b : Buf) crc = Crc8MaximByte(b, crc);
  return crc;
}

std::uint8_t Crc8Table(TByteSpan Buf) noexcept {
  auto crc = static_cast<std::uint8_t>(Buf.size() & 0xFF);
  for (const std::uint8_t b : Buf) crc = Crc8MaximByte(b, crc);
  return crc;
}

std::uint16_t Crc16ReflByte(std::uint16_t Crc, std::uint8_t DataByte) noexcept {
  std::uint8_t data = DataByte;
  for (int i = 0; i < 8; ++i) {
    const bool mix = ((data ^ Crc) & 1) != 0;
    Crc = static_cast<std::uint16_t>(Crc >> 1);
    if (mix) Crc ^= 0x8320;
    data = static_cast<std::uint8_t>(data >> 1);
  }
  return Crc;
}

std::uint16_t Crc16ReflBuf(std::uint16_t Start, TByteSpan Buf) noexcept {
  for (const std::uint8_t b : Buf) Start = Crc16ReflByte(Start, b);
  return Start;
}

std::uint32_t Crc32Byte(std::uint32_t Crc, std::uint8_t DataByte) noexcept {
  Crc ^= DataByte;
  for (int i = 0; i < 8; ++i) Crc = (Crc & 1) != 0 ? (Crc >> 1) ^ 0xEDB88320u : Crc >> 1;
  return Crc;
}

std::uint32_t Crc32NoFinalBuf(TByteSpan Buf) noexcept {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : Buf) crc = Crc32Byte(crc, b);
  return crc;
}

std::uint32_t Crc32Update(std::uint32_t Start, TByteSpan Buf) noexcept {
  if (Buf.empty()) return 0;
  std::uint32_t crc = Start;
  for (const std::uint8_t b : Buf) crc = (crc >> 8) ^ kCrc32Table[(crc ^ b) & 0xFF];
  return crc;
}

std::uint8_t PearsonHash8(TByteSpan Buf) noexcept {
  auto h = static_cast<std::uint8_t>(Buf.size() % 256);
  for (const std::uint8_t b : Buf) h = kPearson[h ^ b];
  return h;
}

const std::array<std::uint8_t, 256>& PearsonTable() noexcept { return kPearson; }

std::string PhotoDigestOfStream(TByteSpan Data) {
  TPhotoDigest digest;
  constexpr std::size_t kPiece = 65536;
  for (std::size_t at = 0; at < Data.size(); at += kPiece) {
    const std::size_t count = std::min(kPiece, Data.size() - at);
    if (count == kPiece) {
      for (std::size_t block = 0; block < kPiece; block += 64) digest.Block(Data.data() + at + block);
    } else {
      digest.PaddedPiece(Data.data() + at, count, Data.size());
    }
  }
  return digest.Text();
}

std::string CalcSHA1FromMemIndy(const std::string* Stream, std::string_view LogName,
                                std::int64_t Start, std::int64_t Size) {
  if (Stream == nullptr) {
    WriteToNamedLog(LogName, "CalcSHA1FromMemIndy -> Указатель для вычисления SHA1 не найден.",
                    true, 0);
    return {};
  }
  const auto streamSize = static_cast<std::int64_t>(Stream->size());
  if (streamSize <= 0) {
    WriteToNamedLog(LogName,
                    "CalcSHA1FromMemIndy -> Размер данных для вычисления SHA1 = " +
                        std::to_string(streamSize),
                    true, 0);
    return {};
  }
  const std::int64_t from = Start < 1 ? 0 : std::min(Start, streamSize);
  const std::int64_t count = std::clamp<std::int64_t>(Size, 0, streamSize - from);
  unsigned char hash[SHA_DIGEST_LENGTH];
  ::SHA1(reinterpret_cast<const unsigned char*>(Stream->data()) + from,
         static_cast<std::size_t>(count), hash);
  std::string text;
  for (std::size_t i = 0; i < SHA_DIGEST_LENGTH; i += 4) {
    if (i > 0) text += ' ';
    text += HexWord((static_cast<std::uint32_t>(hash[i]) << 24) |
                    (static_cast<std::uint32_t>(hash[i + 1]) << 16) |
                    (static_cast<std::uint32_t>(hash[i + 2]) << 8) | hash[i + 3]);
  }
  if (text.empty())
    WriteToNamedLog(LogName, "CalcSHA1FromMemIndy -> Ошибка при вычислении SHA-1", true, 0);
  return text;
}

void SetKrnCipherDefaultKey(std::optional<std::array<std::uint32_t, 4>> Key) {
  std::lock_guard lock(gKeyLock);
  gDefaultKey = Key;
}

void tean(std::string& Text, std::array<std::uint8_t, 8>& Block, bool Encipher,
          std::string_view KeyText) {
  try {
    const std::string bytes = CodePageBytes(Text);
    if (bytes.empty() || bytes.size() > 8) return;
    const std::array<std::uint32_t, 4> key = CipherKey(KeyText);
    if (!Encipher) {
      Xtea(Block, key, false);
      Text = FromCodePage(Block.data(), Block.size());
      return;
    }
    std::random_device source;
    constexpr int kMaxAttempts = 64;
    std::array<std::uint8_t, 8> block{};
    for (int attempt = 1;; ++attempt) {
      for (std::size_t i = 0; i < 8; ++i)
        block[i] = static_cast<std::uint8_t>(i < bytes.size() ? bytes[i] : PaddingChar(source));
      Xtea(block, key, true);
      if (!HoldsHash(block)) break;
      if (attempt == kMaxAttempts) {
        KrnLogError("tean", "the cipher block keeps holding '#' after 64 attempts");
        break;
      }
    }
    Block = block;
    Text = FromCodePage(Block.data(), Block.size());
  } catch (const std::exception& E) {
    KrnLogError("tean", E.what());
  }
}

void tean2(std::string& Text, bool Encipher, std::string_view KeyText) {
  try {
    if (Text.empty()) return;
    const std::array<std::uint32_t, 4> key = CipherKey(KeyText);
    std::array<std::uint8_t, 8> block{};
    if (Encipher) {
      std::string bytes = CodePageBytes(Text);
      if (bytes.size() > 8) bytes.resize(8);
      std::random_device source;
      for (std::size_t i = 0; i < 8; ++i) {
        char c = i < bytes.size() ? bytes[i] : PaddingChar(source);
        if (i >= bytes.size() && c == '#') c = '"';
        if (i >= bytes.size() && c == '-') c = '+';
        block[i] = static_cast<std::uint8_t>(c);
      }
      Xtea(block, key, true);
      Text = BufToHexStr(block);
      return;
    }
    if (Text.size() != 16 || !isHex(Text, true))
      throw std::invalid_argument("the cipher text is not 16 hexadecimal digits");
    for (std::size_t i = 0; i < 8; ++i)
      block[i] = static_cast<std::uint8_t>(HexToInt(std::string_view(Text).substr(2 * i, 2)));
    Xtea(block, key, false);
    Text = FromCodePage(block.data(), block.size());
  } catch (const std::exception& E) {
    KrnLogError("tean2", E.what());
  }
}

}  // namespace qardoa::krn

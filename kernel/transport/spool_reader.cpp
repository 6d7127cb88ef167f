#include "kernel/transport/spool_reader.h"

#include <zlib.h>

#include <algorithm>
#include <bit>

namespace qardoa::krn {
namespace {

std::uint32_t GetU32(std::string_view B, std::size_t At) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(B[At + static_cast<std::size_t>(i)]);
  return v;
}

std::uint64_t GetU64(std::string_view B, std::size_t At) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(B[At + static_cast<std::size_t>(i)]);
  return v;
}

std::string_view Signature() {
  return {reinterpret_cast<const char*>(kSpoolSignature.data()), kSpoolSignature.size()};
}

// The values behind the text's 0x00; false on any byte that does not fit.
bool DecodeValues(std::string_view B, std::vector<TFbValue>& Out) {
  std::size_t at = 0;
  while (at < B.size()) {
    const auto kind = static_cast<TSpoolValueKind>(static_cast<std::uint8_t>(B[at++]));
    switch (kind) {
      case TSpoolValueKind::Null:
        Out.emplace_back();
        continue;
      case TSpoolValueKind::Integer:
      case TSpoolValueKind::Boolean:
      case TSpoolValueKind::Float:
      case TSpoolValueKind::DateTime: {
        if (B.size() - at < 8) return false;
        const std::uint64_t raw = GetU64(B, at);
        at += 8;
        if (kind == TSpoolValueKind::Integer) Out.emplace_back(static_cast<std::int64_t>(raw));
        if (kind == TSpoolValueKind::Boolean) Out.emplace_back(raw != 0);
        if (kind == TSpoolValueKind::Float) Out.emplace_back(std::bit_cast<double>(raw));
        if (kind == TSpoolValueKind::DateTime) Out.push_back(TFbValue::DateTime(std::bit_cast<double>(raw)));
        continue;
      }
      case TSpoolValueKind::Text:
      case TSpoolValueKind::Bytes: {
        if (B.size() - at < 4) return false;
        const std::uint32_t len = GetU32(B, at);
        at += 4;
        if (B.size() - at < len) return false;
        std::string bytes(B.substr(at, len));
        at += len;
        if (kind == TSpoolValueKind::Text)
          Out.emplace_back(std::move(bytes));
        else
          Out.push_back(TFbValue::Bytes(std::move(bytes)));
        continue;
      }
    }
    return false;
  }
  return true;
}

}  // namespace

std::optional<TSqlQueryRec> DecodeSpoolData(std::string_view Data) {
  TSqlQueryRec rec;
  const std::size_t nul = Data.find('\0');
  rec.QueryTxt = std::string(Data.substr(0, nul));
  if (nul == std::string_view::npos) return rec;
  if (!DecodeValues(Data.substr(nul + 1), rec.Values)) return std::nullopt;
  return rec;
}

TSpoolScan ScanSpoolChunk(std::string_view Chunk, bool AtEnd) {
  TSpoolScan scan;
  const std::size_t size = Chunk.size();
  std::size_t at = 0;
  // Damage at At: the walk goes on at the next signature after it, or keeps the bytes
  // that may begin one for the next chunk.
  const auto resync = [&](std::size_t From) {
    scan.Bad = true;
    const std::size_t next = Chunk.find(Signature(), From);
    if (next != std::string_view::npos) return next;
    return std::max(From, size > kSpoolSignature.size() - 1 ? size - (kSpoolSignature.size() - 1) : 0);
  };
  while (at < size) {
    if (size - at < kSpoolHeaderSize) break;
    if (Chunk.substr(at, kSpoolSignature.size()) != Signature()) {
      at = resync(at + 1);
      continue;
    }
    const std::uint32_t length = GetU32(Chunk, at + kSpoolLengthOffset);
    if (length > kSpoolMaxData) {
      at = resync(at + 1);
      continue;
    }
    if (size - at - kSpoolHeaderSize < length) break;
    const std::string_view data = Chunk.substr(at + kSpoolHeaderSize, length);
    const auto crc = static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                                        reinterpret_cast<const Bytef*>(data.data()),
                                                        static_cast<uInt>(data.size())));
    if (crc != GetU32(Chunk, at + kSpoolCrcOffset)) {
      at = resync(at + 1);
      continue;
    }
    at += kSpoolHeaderSize + length;
    scan.Bad = false;
    std::optional<TSqlQueryRec> rec = DecodeSpoolData(data);
    if (!rec) {
      ++scan.Undecodable;
      continue;
    }
    rec->EndPos = at;
    scan.Queries.push_back(std::move(*rec));
  }
  scan.Consumed = std::min(at, size);
  if (AtEnd) {
    if (scan.Consumed < size) scan.Bad = true;
    scan.Consumed = size;
  }
  return scan;
}

}  // namespace qardoa::krn

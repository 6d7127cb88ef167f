#include "kernel/transport/spool_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace qardoa::krn {
namespace {

void PutU32(std::string& Out, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<char>((V >> (8 * i)) & 0xFF));
}

void PutU64(std::string& Out, std::uint64_t V) {
  for (int i = 0; i < 8; ++i) Out.push_back(static_cast<char>((V >> (8 * i)) & 0xFF));
}

void PutKind(std::string& Out, TSpoolValueKind Kind) { Out.push_back(static_cast<char>(Kind)); }

void PutValue(std::string& Out, const TFbValue& V) {
  using K = TFbValue::TKind;
  switch (V.Kind()) {
    case K::Null:
      PutKind(Out, TSpoolValueKind::Null);
      return;
    case K::Integer:
      PutKind(Out, TSpoolValueKind::Integer);
      PutU64(Out, static_cast<std::uint64_t>(V.AsInteger()));
      return;
    case K::Boolean:
      PutKind(Out, TSpoolValueKind::Boolean);
      PutU64(Out, static_cast<std::uint64_t>(V.AsInteger()));
      return;
    case K::Float:
      PutKind(Out, TSpoolValueKind::Float);
      PutU64(Out, std::bit_cast<std::uint64_t>(V.AsFloat()));
      return;
    case K::DateTime:
      PutKind(Out, TSpoolValueKind::DateTime);
      PutU64(Out, std::bit_cast<std::uint64_t>(V.AsFloat()));
      return;
    case K::Text:
    case K::Bytes:
      PutKind(Out, V.Kind() == K::Text ? TSpoolValueKind::Text : TSpoolValueKind::Bytes);
      PutU32(Out, static_cast<std::uint32_t>(V.AsText().size()));
      Out += V.AsText();
      return;
  }
}

}  // namespace

std::string EncodeSpoolData(const TSqlQueryRec& Query) {
  std::string data = Query.QueryTxt;
  if (Query.Values.empty()) return data;
  data.push_back('\0');
  for (const TFbValue& v : Query.Values) PutValue(data, v);
  return data;
}

std::optional<std::string> EncodeSpoolRecord(const TSqlQueryRec& Query) {
  if (Query.QueryTxt.find('\0') != std::string::npos) return std::nullopt;
  if (Query.QueryTxt.size() > kSpoolMaxData) return std::nullopt;
  const std::string data = EncodeSpoolData(Query);
  if (data.size() > kSpoolMaxData) return std::nullopt;
  std::string record(reinterpret_cast<const char*>(kSpoolSignature.data()), kSpoolSignature.size());
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  PutU32(record, crc);
  PutU32(record, static_cast<std::uint32_t>(data.size()));
  record += data;
  return record;
}

void AppendSpoolRecord(const std::string& Path, const std::string& Record) {
  const std::filesystem::path parent = std::filesystem::path(Path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  const int fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(Path + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < Record.size()) {
    const ssize_t n = ::write(fd, Record.data() + done, Record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      throw std::runtime_error(Path + ": " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::runtime_error(Path + ": " + std::strerror(errno));
}

}  // namespace qardoa::krn

// ravixup.so's exports: the confio exchanges of one file transfer or restart on the
// server's port of ravix.so. No exception leaves an export.
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "devcore/bip/le_bytes.h"
#include "platform/ravix/ravix.h"
#include "platform/ravixup/confio_frames.h"
#include "platform/ravixup/ravixup.h"

#define RAVIXUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace qardoa::ravixup {
namespace {

using devcore::get_le32;
using devcore::put_le32;

// The largest file carried: configuration files are far smaller.
constexpr std::size_t kLargestFile = 16u << 20;
// The longest name the service takes beside its folder.
constexpr std::size_t kLongestName = 255;
constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

using TDigest = std::array<uint8_t, 16>;

uint32_t NextTag() {
  static std::atomic<uint32_t> tag{static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<uint32_t>(::getpid()) << 16))};
  return tag.fetch_add(1);
}

TDigest Md5(const bytes& Content) {
  TDigest d{};
  unsigned int size = 0;
  if (EVP_Digest(Content.data(), Content.size(), d.data(), &size, EVP_md5(), nullptr) != 1 || size != d.size())
    throw std::runtime_error("MD5");
  return d;
}

bytes Le32(uint32_t V) {
  bytes b(4);
  put_le32(b.data(), V);
  return b;
}

bytes operator+(bytes A, const bytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

bytes NameField(const std::string& Name) {
  bytes b(Name.begin(), Name.end());
  b.push_back(0);
  return b;
}

// The exchanges of one call on one port. The first request tells whether the server
// offers confio at all: no answer to it in time means it does not.
class TSession {
 public:
  explicit TSession(uint64_t Handle) : fHandle(Handle) {}

  // The reply's fields, or a result of the library.
  std::variant<TReply, int32_t> Ask(uint8_t Code, const bytes& Fields) {
    const uint32_t tag = NextTag();
    const bytes packet = EncodeRequest(tag, Code, Fields);
    bytes answer(kHead + 12 + kPiece + kCrc + 64);
    int32_t got = 0;
    const int32_t r = ravix_request(fHandle, kConfioPacket, packet.data(), static_cast<int32_t>(packet.size()),
                                    static_cast<uint16_t>(tag), answer.data(), static_cast<int32_t>(answer.size()),
                                    &got);
    if (r != 0) return Failure(r);
    fAnswered = true;
    auto reply = DecodeReply(answer.data(), static_cast<std::size_t>(got), tag);
    if (!reply || reply->Code != ReplyCode(Code)) return RAVIXUP_E_ANSWER;
    return *reply;
  }

 private:
  int32_t Failure(int32_t RavixResult) const {
    switch (RavixResult) {
      case RAVIX_E_ARGUMENT: return RAVIXUP_E_ARGUMENT;
      case RAVIX_E_NO_LINK: return RAVIXUP_E_NO_LINK;
      case RAVIX_E_TIMEOUT:
      case RAVIX_E_UNSUPPORTED: return fAnswered ? RAVIXUP_E_TIMEOUT : RAVIXUP_E_UNSUPPORTED;
      default: return RAVIXUP_E_ANSWER;
    }
  }

  uint64_t fHandle;
  bool fAnswered = false;
};

#define TRY_ASK(var, session, code, fields)                         \
  auto var##_r = (session).Ask((code), (fields));                   \
  if (const int32_t* failed = std::get_if<int32_t>(&var##_r)) return *failed; \
  const TReply& var = std::get<TReply>(var##_r)

bool UsableName(const char* Name) {
  return Name != nullptr && Name[0] != 0 && std::strlen(Name) <= kLongestName;
}

// Opens Name of the configuration folder: the handle, or a result.
int32_t Open(TSession& S, const std::string& Name, uint32_t& Handle) {
  TRY_ASK(reply, S, kOpen, bytes{kConfFolder} + NameField(Name));
  if (reply.Fields.size() < 4) return RAVIXUP_E_ANSWER;
  Handle = get_le32(reply.Fields.data());
  return Handle == kNoHandle ? RAVIXUP_E_REFUSED : RAVIXUP_OK;
}

int32_t Information(TSession& S, uint32_t Handle, TInformation& Info) {
  TRY_ASK(reply, S, kInformation, Le32(Handle));
  const auto info = ReadInformation(reply.Fields, Handle);
  if (!info) return RAVIXUP_E_ANSWER;
  Info = *info;
  return RAVIXUP_OK;
}

int32_t Digest(TSession& S, uint32_t Handle, TDigest& Digest) {
  TRY_ASK(reply, S, kDigest, Le32(Handle));
  const auto d = ReadDigest(reply.Fields, Handle);
  if (!d) return RAVIXUP_E_ANSWER;
  Digest = *d;
  return RAVIXUP_OK;
}

int32_t ReadAll(TSession& S, uint32_t Handle, uint32_t Size, bytes& Content) {
  Content.clear();
  while (Content.size() < Size) {
    const auto offset = static_cast<uint32_t>(Content.size());
    const uint32_t count = std::min<uint32_t>(kPiece, Size - offset);
    TRY_ASK(reply, S, kRead, Le32(Handle) + Le32(offset) + Le32(count));
    const auto piece = ReadPiece(reply.Fields, Handle, offset);
    if (!piece || piece->Data.size() > count) return RAVIXUP_E_ANSWER;
    if (piece->Result < 0) return RAVIXUP_E_REFUSED;
    if (piece->Result == 0) return RAVIXUP_E_CORRUPT;  // the file shrank under the copy
    Content.insert(Content.end(), piece->Data.begin(), piece->Data.end());
  }
  return RAVIXUP_OK;
}

int32_t WriteAll(TSession& S, uint32_t Handle, const bytes& Content) {
  std::size_t offset = 0;
  do {
    const auto count = static_cast<uint32_t>(std::min<std::size_t>(kPiece, Content.size() - offset));
    const auto at = static_cast<uint32_t>(offset);
    const bytes data(Content.begin() + static_cast<std::ptrdiff_t>(offset),
                     Content.begin() + static_cast<std::ptrdiff_t>(offset + count));
    TRY_ASK(reply, S, kWrite, Le32(Handle) + Le32(at) + Le32(count) + data);
    const auto written = ReadWritten(reply.Fields, Handle, at);
    if (!written) return RAVIXUP_E_ANSWER;
    if (*written != static_cast<int32_t>(count)) return RAVIXUP_E_REFUSED;
    offset += count;
  } while (offset < Content.size());
  return RAVIXUP_OK;
}

// The whole copy goes to a new file beside Path and takes Path's name only when written.
int32_t WriteLocal(const std::string& Path, const bytes& Content) {
  std::string temporary = Path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return RAVIXUP_E_LOCAL;
  std::size_t done = 0;
  while (done < Content.size()) {
    const ssize_t n = ::write(fd, Content.data() + done, Content.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == Content.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), Path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return RAVIXUP_E_LOCAL;
  }
  return RAVIXUP_OK;
}

int32_t Get(uint64_t Handle, const std::string& Name, const std::string& Local) {
  TSession s(Handle);
  uint32_t h = 0;
  if (const int32_t r = Open(s, Name, h); r != RAVIXUP_OK) return r;
  TInformation info;
  if (const int32_t r = Information(s, h, info); r != RAVIXUP_OK) return r;
  if (info.Status == -2) return RAVIXUP_E_REFUSED;
  if (info.Status != 1) return RAVIXUP_E_MISSING;
  if (info.Size > kLargestFile) return RAVIXUP_E_TOO_LARGE;
  TDigest digest{};
  if (const int32_t r = Digest(s, h, digest); r != RAVIXUP_OK) return r;
  bytes content;
  if (const int32_t r = ReadAll(s, h, info.Size, content); r != RAVIXUP_OK) return r;
  if (Md5(content) != digest) return RAVIXUP_E_CORRUPT;
  return WriteLocal(Local, content);
}

bool ReadLocal(const std::string& Path, bytes& Content) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  Content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes Content to a new temporary file of the server and checks it there.
int32_t StoreTemporary(TSession& S, uint32_t Temporary, const bytes& Content) {
  // A file left under the same name by an earlier run must not keep its tail.
  { TRY_ASK(cleared, S, kDelete, Le32(Temporary)); (void)cleared; }
  if (const int32_t r = WriteAll(S, Temporary, Content); r != RAVIXUP_OK) return r;
  TInformation info;
  if (const int32_t r = Information(S, Temporary, info); r != RAVIXUP_OK) return r;
  if (info.Status != 1 || info.Size != Content.size()) return RAVIXUP_E_CORRUPT;
  TDigest digest{};
  if (const int32_t r = Digest(S, Temporary, digest); r != RAVIXUP_OK) return r;
  return digest == Md5(Content) ? RAVIXUP_OK : RAVIXUP_E_CORRUPT;
}

int32_t Put(uint64_t Handle, const std::string& Name, const std::string& Local) {
  bytes content;
  if (!ReadLocal(Local, content)) return RAVIXUP_E_LOCAL;
  if (content.size() > kLargestFile) return RAVIXUP_E_TOO_LARGE;
  TSession s(Handle);
  uint32_t temporary = kNoHandle;
  {
    TRY_ASK(made, s, kNewTemporary, bytes{kConfFolder});
    if (made.Fields.size() < 4) return RAVIXUP_E_ANSWER;
    temporary = get_le32(made.Fields.data());
  }
  if (temporary == kNoHandle) return RAVIXUP_E_REFUSED;
  int32_t r = StoreTemporary(s, temporary, content);
  if (r == RAVIXUP_OK) {
    auto renamed = s.Ask(kRename, Le32(temporary) + bytes{kConfFolder} + NameField(Name));
    if (const int32_t* failed = std::get_if<int32_t>(&renamed)) {
      r = *failed;
    } else {
      const TReply& reply = std::get<TReply>(renamed);
      if (reply.Fields.size() < 4) r = RAVIXUP_E_ANSWER;
      else if (get_le32(reply.Fields.data()) != 0) r = RAVIXUP_E_REFUSED;
    }
  }
  if (r != RAVIXUP_OK) s.Ask(kDelete, Le32(temporary));
  return r;
}

template <class Fn>
int32_t Guarded(Fn&& F) {
  try {
    return F();
  } catch (...) {
    return RAVIXUP_E_LOCAL;
  }
}

}  // namespace
}  // namespace qardoa::ravixup

using namespace qardoa::ravixup;

RAVIXUP_EXPORT int32_t get_remote_config_file(uint64_t handle, const char* remote_name, const char* local_path) {
  return Guarded([&]() -> int32_t {
    if (!UsableName(remote_name) || local_path == nullptr || local_path[0] == 0) return RAVIXUP_E_ARGUMENT;
    return Get(handle, remote_name, local_path);
  });
}

RAVIXUP_EXPORT int32_t put_remote_config_file(uint64_t handle, const char* remote_name, const char* local_path) {
  return Guarded([&]() -> int32_t {
    if (!UsableName(remote_name) || local_path == nullptr || local_path[0] == 0) return RAVIXUP_E_ARGUMENT;
    return Put(handle, remote_name, local_path);
  });
}

RAVIXUP_EXPORT int32_t reboot_remote_server(uint64_t handle) {
  return Guarded([&]() -> int32_t {
    TSession s(handle);
    TRY_ASK(reply, s, kRestart, bytes{});
    return static_cast<int32_t>(static_cast<int8_t>(reply.Byte5));
  });
}

#include "framework/base/utf8_encoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "framework/base/exceptions.h"

namespace qardoa {

namespace {

void WriteAll(int Fd, std::string_view Bytes, const std::string& Path) {
  while (!Bytes.empty()) {
    const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ESystemException("write", -1, {Path});
    Bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void SaveTextToFile(const std::string& Path, std::string_view Text,
                    const TUTF8Encoding& Encoding) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw ESystemException("open", fd, {Path});
  try {
    WriteAll(fd, Encoding.GetPreamble(), Path);
    WriteAll(fd, Encoding.GetBytes(Text), Path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw ESystemException("close", -1, {Path});
}

}  // namespace qardoa

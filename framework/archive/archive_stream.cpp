#include "framework/archive/archive_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "framework/base/file_names.h"

namespace qardoa {

TArchiveStream::TArchiveStream(const std::string& Path, TMode Mode) : fPath(Path) {
  if (Mode != TMode::Create && !FileExists(Path)) throw EFileNotFoundException(Path);
  int flags = O_CLOEXEC;
  switch (Mode) {
    case TMode::Read: flags |= O_RDONLY; break;
    case TMode::ReadWrite: flags |= O_RDWR; break;
    case TMode::Create: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  fFd = ::open(Path.c_str(), flags, 0664);
  if (fFd < 0) {
    if (errno == ENOENT && Mode != TMode::Create) throw EFileNotFoundException(Path);
    throw ESystemException("open", -1, {Path});
  }
}

TArchiveStream::~TArchiveStream() { Close(); }

TArchiveStream::TArchiveStream(TArchiveStream&& Other) noexcept
    : fFd(std::exchange(Other.fFd, -1)), fPath(std::move(Other.fPath)), fPos(Other.fPos) {}

TArchiveStream& TArchiveStream::operator=(TArchiveStream&& Other) noexcept {
  if (this != &Other) {
    Close();
    fFd = std::exchange(Other.fFd, -1);
    fPath = std::move(Other.fPath);
    fPos = Other.fPos;
  }
  return *this;
}

std::int64_t TArchiveStream::Size() const {
  struct stat st {};
  if (fFd < 0 || ::fstat(fFd, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::size_t TArchiveStream::Read(void* Buf, std::size_t Count) {
  std::size_t done = 0;
  while (done < Count && fFd >= 0) {
    const ssize_t n = ::pread(fFd, static_cast<char*>(Buf) + done, Count - done, static_cast<off_t>(fPos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    fPos += n;
  }
  return done;
}

std::size_t TArchiveStream::Write(const void* Buf, std::size_t Count) {
  std::size_t done = 0;
  while (done < Count && fFd >= 0) {
    const ssize_t n = ::pwrite(fFd, static_cast<const char*>(Buf) + done, Count - done, static_cast<off_t>(fPos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    fPos += n;
  }
  return done;
}

void TArchiveStream::Truncate(std::int64_t Length) {
  if (fFd >= 0 && ::ftruncate(fFd, static_cast<off_t>(Length)) != 0)
    throw ESystemException("ftruncate", -1, {fPath});
  if (fPos > Length) fPos = Length;
}

void TArchiveStream::Sync() {
  if (fFd >= 0 && ::fsync(fFd) != 0) throw ESystemException("fsync", -1, {fPath});
}

void TArchiveStream::Close() {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
}

void TArchiveStreamBuf::SyncReadAhead() {
  if (gptr() != nullptr && gptr() < egptr()) fs.Seek(fs.Position() - (egptr() - gptr()));
  setg(nullptr, nullptr, nullptr);
}

TArchiveStreamBuf::int_type TArchiveStreamBuf::underflow() {
  const std::size_t n = fs.Read(fBuf.get(), kBufSize);
  if (n == 0) {
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  setg(fBuf.get(), fBuf.get(), fBuf.get() + n);
  return traits_type::to_int_type(fBuf[0]);
}

TArchiveStreamBuf::int_type TArchiveStreamBuf::overflow(int_type Ch) {
  if (traits_type::eq_int_type(Ch, traits_type::eof())) return traits_type::not_eof(Ch);
  SyncReadAhead();
  const char c = traits_type::to_char_type(Ch);
  return fs.Write(&c, 1) == 1 ? Ch : traits_type::eof();
}

std::streamsize TArchiveStreamBuf::xsputn(const char* S, std::streamsize N) {
  SyncReadAhead();
  return static_cast<std::streamsize>(fs.Write(S, static_cast<std::size_t>(N)));
}

TArchiveStreamBuf::pos_type TArchiveStreamBuf::seekoff(off_type Off, std::ios_base::seekdir Dir,
                                                       std::ios_base::openmode) {
  SyncReadAhead();
  std::int64_t target = Off;
  if (Dir == std::ios_base::cur) target = fs.Position() + Off;
  if (Dir == std::ios_base::end) target = fs.Size() + Off;
  if (target < 0) return pos_type(off_type(-1));
  fs.Seek(target);
  return pos_type(off_type(target));
}

TArchiveStreamBuf::pos_type TArchiveStreamBuf::seekpos(pos_type Pos, std::ios_base::openmode Which) {
  return seekoff(off_type(Pos), std::ios_base::beg, Which);
}

}  // namespace qardoa

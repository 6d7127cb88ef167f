// The open file under an archive object: a position, reads and writes that report how
// many bytes they moved, no file lock. Short reads and writes are the caller's to judge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include "framework/base/exceptions.h"

namespace qardoa {

class TArchiveStream {
 public:
  enum class TMode { Read, ReadWrite, Create };

  TArchiveStream() = default;
  // Read and ReadWrite raise EFileNotFoundException for a missing file; Create makes a new
  // empty file and fails when one exists. Other failures raise ESystemException.
  TArchiveStream(const std::string& Path, TMode Mode);
  ~TArchiveStream();
  TArchiveStream(TArchiveStream&& Other) noexcept;
  TArchiveStream& operator=(TArchiveStream&& Other) noexcept;
  TArchiveStream(const TArchiveStream&) = delete;
  TArchiveStream& operator=(const TArchiveStream&) = delete;

  bool IsOpen() const { return fFd >= 0; }
  int Handle() const { return fFd; }
  const std::string& Path() const { return fPath; }
  std::int64_t Size() const;
  std::int64_t Position() const { return fPos; }
  void Seek(std::int64_t Pos) { fPos = Pos; }
  void SeekEnd() { fPos = Size(); }
  // Bytes actually read / written at the position, which advances by them.
  std::size_t Read(void* Buf, std::size_t Count);
  std::size_t Write(const void* Buf, std::size_t Count);
  void Truncate(std::int64_t Length);
  void Sync();
  void Close();

 private:
  int fFd = -1;
  std::string fPath;
  std::int64_t fPos = 0;
};

// A std::streambuf over an archive stream, for the stream compressors and readers. It
// reads and writes at the archive stream's position; seeking moves that position.
class TArchiveStreamBuf : public std::streambuf {
 public:
  explicit TArchiveStreamBuf(TArchiveStream& Stream) : fs(Stream), fBuf(new char[kBufSize]) {}

 protected:
  int_type underflow() override;
  int_type overflow(int_type Ch) override;
  std::streamsize xsputn(const char* S, std::streamsize N) override;
  pos_type seekoff(off_type Off, std::ios_base::seekdir Dir, std::ios_base::openmode Which) override;
  pos_type seekpos(pos_type Pos, std::ios_base::openmode Which) override;

 private:
  // Drops read-ahead bytes and moves the stream back to the logical position.
  void SyncReadAhead();

  static constexpr std::size_t kBufSize = 64 * 1024;
  TArchiveStream& fs;
  std::unique_ptr<char[]> fBuf;
};

}  // namespace qardoa

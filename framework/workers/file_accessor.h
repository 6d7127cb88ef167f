// Exclusive use of files within the process: a file stream is opened only after
// its normalised path has been taken, and the path is released when the stream is
// given back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "framework/system/system_utils.h"
#include "framework/workers/accessor.h"

namespace qardoa {

// File-open modes: fmCreate and above create (or truncate) the file; below it the
// low bits choose read, write or both on an existing file. Share bits are accepted
// and have no effect: exclusive use within the process is this accessor's job.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;
inline constexpr std::uint16_t fmCreate = 0xFF00;

class TFileAccessor : public TAccessor<std::string> {
 public:
  using TAccessor<std::string>::TAccessor;
  using TAccessor<std::string>::Take;
  using TAccessor<std::string>::Drop;

  // A stream on Path once its path is ours; none for an empty path, a missing file
  // opened without a create mode, a path held elsewhere through all the waits, or
  // a file that cannot be opened (its path is released at once).
  TFileStream Take(const std::string& Path, std::uint16_t Mode);
  // Closes the stream and releases its path.
  void Drop(TFileStream Stream);
  // The normalised path a stream of this accessor was opened on, or empty.
  std::string FileName(const std::FILE* Stream);

 private:
  std::mutex fNamesSync;
  std::map<const std::FILE*, std::string> fNames;
};

// Take and Drop on the process-wide accessor (1000 ms per wait, 10 waits).
TFileStream FileAccessor_Take(const std::string& Path, std::uint16_t Mode);
void FileAccessor_Drop(TFileStream Stream);

}  // namespace qardoa

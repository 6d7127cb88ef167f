#include "framework/tasks/file_awaiter.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

namespace qardoa {

namespace {

constexpr std::uint32_t kOpenRetries = 5;
constexpr std::uint32_t kOpenDelayMs = 300;

}  // namespace

TAwaitedFile::TAwaitedFile(TFileStream Stream, std::string FileName)
    : fStream(std::move(Stream)), fFileName(std::move(FileName)) {}

bool TAwaitedFile::Write(const void* Data, std::size_t Size) {
  std::lock_guard lock(fSync);
  if (!fStream) return false;
  return std::fwrite(Data, 1, Size, fStream.get()) == Size;
}

bool TAwaitedFile::Seek(std::int64_t Position) {
  std::lock_guard lock(fSync);
  if (!fStream) return false;
  return ::fseeko(fStream.get(), static_cast<off_t>(Position), SEEK_SET) == 0;
}

std::int64_t TAwaitedFile::Size() {
  std::lock_guard lock(fSync);
  if (!fStream) return -1;
  std::fflush(fStream.get());
  struct stat st {};
  if (::fstat(::fileno(fStream.get()), &st) != 0) return -1;
  return st.st_size;
}

bool TAwaitedFile::Closed() {
  std::lock_guard lock(fSync);
  return !fStream;
}

void TAwaitedFile::Close() {
  std::lock_guard lock(fSync);
  fStream.reset();
}

TAwaitedFilePtr AFileAwaiter::OpenTarget(const std::string& Path, std::int64_t Size) {
  const auto slash = Path.rfind('/');
  if (slash != std::string::npos && slash > 0) ForceDirectoriesOrRaise(Path.substr(0, slash));
  TFileStream stream = OpenFileStreamRetry(Path, kOpenRetries, "w+b", kOpenDelayMs, false);
  if (!stream) return nullptr;
  // Reserve the announced space.
  if (::ftruncate(::fileno(stream.get()), static_cast<off_t>(Size)) != 0) {
    stream.reset();
    ::unlink(Path.c_str());
    return nullptr;
  }
  std::rewind(stream.get());
  return std::make_shared<TAwaitedFile>(std::move(stream), Path);
}

bool AFileAwaiter::Await(std::int32_t Key, const std::string& Path, std::int64_t Size) {
  try {
    {
      // A present key keeps its entry, its stream and its file untouched.
      std::lock_guard lock(sync);
      if (ContainsKey(Key) || fOpening.contains(Key)) return false;
      fOpening.insert(Key);
    }
    TAwaitedFilePtr file;
    try {
      file = OpenTarget(Path, Size);
    } catch (...) {
    }
    std::lock_guard lock(sync);
    fOpening.erase(Key);
    if (!file) return false;
    return Register(Key, file);
  } catch (...) {
    return false;
  }
}

TAwaitedFilePtr AFileAwaiter::Use(std::int32_t Key, const std::string& Path) {
  std::lock_guard lock(sync);
  TAwaitedFilePtr file;
  if (Fetch(Key, file)) return file;
  if (Path.empty() || fOpening.contains(Key)) return nullptr;
  file = OpenTarget(Path, 0);
  if (!file) return nullptr;
  Register(Key, file);
  return file;
}

std::string AFileAwaiter::Complete(std::int32_t Key, TAwaitReason Reason) {
  std::string name;
  {
    std::lock_guard lock(sync);
    TAwaitedFilePtr file;
    if (Fetch(Key, file) && file) name = file->FileName();
    Removal(Key, Reason);
  }
  WakeWaiters();
  return name;
}

void AFileAwaiter::Dispose(const TAwaitedFilePtr& Value, TAwaitReason Reason) {
  if (!Value) return;
  Value->Close();
  if (Reason != 0) ::unlink(Value->FileName().c_str());
}

}  // namespace qardoa

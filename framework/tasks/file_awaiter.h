// Files that arrive piece by piece. Await creates the target file at its announced
// size; the receiver fetches it by key with Use for every piece and writes into it;
// Complete closes it and hands back its path. A transfer that stalls for longer than
// the limit is closed and its file deleted, as are the files of transfers still
// open when the awaiter ends.
//
// A file handed out by Use stays usable by its holder: once the transfer has ended,
// its writes are refused instead of reaching a closed stream.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "framework/system/system_utils.h"
#include "framework/tasks/await_task.h"

namespace qardoa {

class TAwaitedFile {
 public:
  TAwaitedFile(TFileStream Stream, std::string FileName);

  const std::string& FileName() const { return fFileName; }
  // Writes at the current position; false once the transfer has ended or the
  // write failed.
  bool Write(const void* Data, std::size_t Size);
  bool Seek(std::int64_t Position);
  // -1 once the transfer has ended.
  std::int64_t Size();
  bool Closed();
  // Flushes and closes; later writes are refused.
  void Close();

 private:
  std::mutex fSync;
  TFileStream fStream;
  const std::string fFileName;
};

using TAwaitedFilePtr = std::shared_ptr<TAwaitedFile>;

class AFileAwaiter : public AAwaitTask<std::int32_t, TAwaitedFilePtr> {
 public:
  // Creates the file (with its folders) at Size bytes and awaits it under Key.
  // False when Key is already awaited (nothing is created then) or the file cannot
  // be made; never raises.
  bool Await(std::int32_t Key, const std::string& Path, std::int64_t Size);
  // The file of Key; when Key is not awaited and Path is given, the file at Path is
  // created empty and awaited. A folder that cannot be made raises.
  TAwaitedFilePtr Use(std::int32_t Key, const std::string& Path);
  // Ends Key with Reason and returns its path ("" when it was not awaited). Reason 0
  // keeps the file; any other deletes it.
  std::string Complete(std::int32_t Key, TAwaitReason Reason);

 protected:
  explicit AFileAwaiter(std::uint32_t AFreq) : AAwaitTask(AFreq) {}
  ~AFileAwaiter() override { DisposeAll(); }

  void Dispose(const TAwaitedFilePtr& Value, TAwaitReason Reason) override;

 private:
  // The opened stream, or none; a folder that cannot be made raises.
  static TAwaitedFilePtr OpenTarget(const std::string& Path, std::int64_t Size);

  std::set<std::int32_t> fOpening;  // keys whose file Await is creating; under sync
};

}  // namespace qardoa

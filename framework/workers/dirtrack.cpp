#include "framework/workers/dirtrack.h"

#include <sys/stat.h>

#include <chrono>
#include <vector>

#include "framework/system/system_utils.h"

namespace qardoa {

namespace {

// The local modification time, links followed; false when it cannot be read.
bool ModificationTime(const std::string& Path, TDateTime& Time) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return false;
  const auto point = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  Time = SystemTimeToDateTime(point);
  return true;
}

}  // namespace

bool ADirtrack::Task(bool /*Forced*/) {
  bool reset = false;
  CheckReset(reset);
  if (reset) {
    fList1.Clear();
    fList2.Clear();
  }
  auto& previous = fListSwitcher ? fList2 : fList1;
  auto& current = fListSwitcher ? fList1 : fList2;
  fListSwitcher = !fListSwitcher;

  std::int32_t added = 0, changed = 0, removed = 0;
  GetFileList(
      Folder(),
      [&](const std::string& path) {
        if (!Accept(path)) return true;
        TDateTime time;
        if (!ModificationTime(path, time)) return true;
        TDateTime known;
        if (previous.GetIn(path, known)) {
          previous.Remove(path);
          if (known != time) {
            OnFileChanged(path);
            ++changed;
          }
        } else {
          OnFileAdded(path, fInitial);
          ++added;
        }
        current.Put(path, time);
        return true;
      },
      true);

  // Whatever is left has gone, is no longer accepted, or has an unreadable time.
  std::vector<std::string> gone;
  previous.ForEachKey([&gone](const std::string& path) {
    gone.push_back(path);
    return true;
  });
  try {
    for (const auto& path : gone) {
      OnFileRemoved(path);
      ++removed;
    }
  } catch (...) {
    previous.Clear();
    throw;
  }
  previous.Clear();

  OnScanDone(added, changed, removed);
  fInitial = false;
  return true;
}

}  // namespace qardoa

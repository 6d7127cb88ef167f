// Watches a folder tree by polling: every step lists the files under Folder() and
// compares each accepted file's modification time with the previous scan, reporting
// added, changed and removed files and then a summary. The first scan runs at once
// and reports every file present as added with Initial set.
//
// A file counts as changed only when its modification time differs; a file whose
// time cannot be read (a broken link) counts as absent. All reports run on the
// tracker's thread.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/map.h"
#include "framework/workers/task_processor.h"

namespace qardoa {

class ADirtrack : public ATaskProcessor {
 protected:
  ADirtrack() = default;

  bool RunAtStart() override { return true; }
  // One scan.
  bool Task(bool Forced) override;

  // Setting Reset empties both lists first, so every file is reported anew.
  virtual void CheckReset(bool& Reset) { Reset = false; }
  virtual void OnScanDone(std::int32_t /*Added*/, std::int32_t /*Changed*/,
                          std::int32_t /*Removed*/) {}
  virtual void OnFileAdded(const std::string& Path, bool Initial) = 0;
  virtual void OnFileChanged(const std::string& Path) = 0;
  virtual void OnFileRemoved(const std::string& Path) = 0;
  // Only accepted files are tracked.
  virtual bool Accept(const std::string& Path) = 0;
  // The root folder, asked at every scan.
  virtual std::string Folder() = 0;

 private:
  TMap<std::string, TDateTime> fList1;
  TMap<std::string, TDateTime> fList2;
  bool fListSwitcher = false;  // false: fList1 holds the previous scan
  bool fInitial = true;
};

}  // namespace qardoa

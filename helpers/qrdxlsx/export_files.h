// The file operations of the safe save, behind one interface so that tests can make the
// file system refuse a step (tests may run as root, whom permissions do not stop).
#pragma once

#include <cstdint>
#include <string>

#include "framework/system/system_utils.h"

namespace qardoa::helpers {

class IExportFiles {
 public:
  virtual ~IExportFiles() = default;

  // A folder is at Path (links followed).
  virtual bool DirectoryExists(const std::string& Path) = 0;
  // Something other than a folder is at Path; a symbolic link counts without being followed.
  virtual bool FileExists(const std::string& Path) = 0;
  // Folder (ending with a separator) and a free random "xxxxxxxx.xxx" name.
  virtual std::string UniqueSourceName(const std::string& Folder) = 0;
  // Path, "~" and the 32 hex digits of a new GUID, naming no existing file.
  virtual std::string UniqueSiblingName(const std::string& Path) = 0;
  // One attempt to create or truncate the source, private to this process and locked
  // against other writers; null with errno set.
  virtual std::FILE* CreateSource(const std::string& Path) = 0;
  // The content of Source (read from its start) into a new file Destination; fails when
  // Destination exists. A partly written Destination is removed again. Raises EOSError.
  virtual void CopyContent(std::FILE* Source, const std::string& Destination) = 0;
  virtual bool Rename(const std::string& From, const std::string& To) = 0;
  // Raises EOSError.
  virtual void Remove(const std::string& Path) = 0;
  // Size in bytes, links followed; -1 when it cannot be read.
  virtual std::int64_t FileSize(const std::string& Path) = 0;
};

// The real file system.
class TExportFiles : public IExportFiles {
 public:
  static TExportFiles& Instance();

  bool DirectoryExists(const std::string& Path) override;
  bool FileExists(const std::string& Path) override;
  std::string UniqueSourceName(const std::string& Folder) override;
  std::string UniqueSiblingName(const std::string& Path) override;
  std::FILE* CreateSource(const std::string& Path) override;
  void CopyContent(std::FILE* Source, const std::string& Destination) override;
  bool Rename(const std::string& From, const std::string& To) override;
  void Remove(const std::string& Path) override;
  std::int64_t FileSize(const std::string& Path) override;
};

}  // namespace qardoa::helpers
